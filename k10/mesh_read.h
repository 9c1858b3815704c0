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
