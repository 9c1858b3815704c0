// k10 import: a mesh from another program, brought within KOB's limits as an object file.
#pragma once
#include <string>

#include "k10/reader_cage.h"

struct ImportOptions {
  int size = 300;  // largest extent after scaling
  int max_dots = 300;
  int max_polygons = 400;
  bool keep_origin = false;  // else the bounds are centred on the origin
  ReaderLimits limits;
};

// Reads in through Assimp in its cage, fits it to the limits, writes out and prints what was done.
// Throws K10Error (one sentence) for what cannot be read or brought within the limits.
void RunImport(const std::string& in, const std::string& out, const ImportOptions& options);

// The parts of it: the options checked, and a mesh read (from in) fitted and written.
void CheckImportOptions(const ImportOptions& options);
void ImportMesh(ReadMesh read, const std::string& in, const std::string& out, const ImportOptions& options);
