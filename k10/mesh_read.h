// A foreign mesh read by Assimp, in this process, through the confined file system.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "k10/shape.h"

// A file as the kernel knows it, whatever name leads to it.
struct FileId {
  uint64_t device = 0, inode = 0;
  bool operator==(const FileId&) const = default;
};

struct ReadMesh {
  TriangleMesh mesh;
  uint64_t dropped_points = 0;     // vertices with a coordinate that is not a finite number
  uint64_t dropped_faces = 0;      // the faces that used them
  bool files_refused = false;      // a file it names was not read for where it lies
  std::vector<FileId> files_read;  // every file the reader opened, the input among them
};

// Every triangle of the scene on one set of points, identical positions merged, in the
// object's axes; each triangle takes its vertex colours' mean, else its material's colour.
// Throws K10Error (naming in only) when the file cannot be read.
ReadMesh ReadMeshFile(const std::string& in);

// What to say of a file the reader could not make sense of, from the reader's own words:
// "IN: cannot read it: the file is not a readable OBJ (line 12)." (the line when they name
// one, else the line holding the word they quote), never the words themselves, which may
// quote the file. known_format: the name's extension is one the reader takes.
std::string NotReadableSentence(const std::string& in, const std::string& why, bool known_format = true);
