// A foreign mesh read by Assimp, in this process, through the confined file system.
#pragma once
#include <cstdint>
#include <string>

#include "k10/shape.h"

struct ReadMesh {
  TriangleMesh mesh;
  uint64_t dropped_points = 0;  // vertices with a coordinate that is not a finite number
  uint64_t dropped_faces = 0;   // the faces that used them
};

// Every triangle of the scene on one set of points, identical positions merged, in the
// object's axes; each triangle takes its vertex colours' mean, else its material's colour.
// Throws K10Error (naming in only) when the file cannot be read or holds no faces.
ReadMesh ReadMeshFile(const std::string& in);

// What to say of a file the reader could not make sense of, from the reader's own words:
// "IN: cannot read it: the file is not a readable OBJ (line 12)." (the line when they name
// one, else the line holding the word they quote), never the words themselves, which may
// quote the file. known_format: the name's extension is one the reader takes.
std::string NotReadableSentence(const std::string& in, const std::string& why, bool known_format = true);
