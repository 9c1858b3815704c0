// Reading and writing .k10 object files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "state/state.h"

// The first polygon with a vertex that names no dot in use (left so by erasing dots), or -1.
int FirstPolygonOffTheDots();
// How many polygons name a dot not in use.
int PolygonsOffTheDots();

// The object as the file holds it, every index as it stands; empty when the counts lie
// outside the arrays (nothing then can be written without reading past them).
std::vector<uint8_t> K10Bytes();
// Writes the object; false when a write failed or the object cannot be written.
bool WriteK10(FILE* file);

// Why a file did not load: no regular file could be opened, reading it failed, or what it
// holds lies outside the data model.
enum class LoadFailure { None, CannotOpen, CannotRead, OutsideDataModel };

// A file's object, read and checked but not yet in memory.
struct K10Object {
  struct Dot {
    int16_t x, y, z;
  };
  struct Face {
    int count;
    int vertex[kMaxVertices];
    int color;
  };
  std::vector<Dot> dots;
  std::vector<Face> faces;  // only the polygons whose vertices all name dots of the file
  int left_out = 0;         // polygons of the file that name a dot it lacks
};

// Reads a file into staged. Returns None, else CannotRead or OutsideDataModel (counts outside
// the data model, a file that ends too early) with *refusal the one sentence saying why.
LoadFailure ReadK10Object(FILE* file, K10Object& staged, const char** refusal);
// Puts a staged object in memory (dot colours 11, no polygon highlighted).
void InstallK10Object(const K10Object& staged);
// Both steps: only a file that reads replaces the object in memory. Returns the refusal or
// nullptr; *left_out (when given) is how many polygons were left out.
const char* ReadK10(FILE* file, int* left_out = nullptr);
// The sentence shown after a load that left polygons out.
std::string LeftOutSentence(int left_out);
