// A scene read by Assimp, as plain arrays, one mesh at a time, with every node's transform
// already applied, made into a ReadMesh: the one way both readers (k10's own, in its cage, and
// the page's, in a worker) hand a scene over, so that both make the same mesh of a file.
#pragma once
#include <array>
#include <cstdint>
#include <map>

#include "k10/mesh_read.h"

// A material's colour, as the file gives it, or none.
struct MaterialColour {
  bool given = false;
  double r = 0, g = 0, b = 0;
};

// One mesh: count points (x, y, z each, in the file's axes), faces as face_sizes[f] indices
// each in turn, colours (r, g, b, a per point) or null. linear: the file's colours are
// linear (glTF), the ramps sRGB.
struct MeshArrays {
  const float* points;
  uint32_t count;
  const uint32_t* face_sizes;
  uint32_t face_count;
  const uint32_t* indices;
  const float* colours;
  MaterialColour material;
  bool linear;
};

// A scene on its way in: the mesh so far, and the point each position already became.
struct MeshReading {
  ReadMesh read;
  std::map<std::array<float, 3>, unsigned> point_of;
};

// Adds the mesh to reading as k10's reader adds each of a scene's meshes: identical positions
// merged with those before, points that are not finite left out with their faces, each
// polygon fanned out from its first vertex.
void AddMeshArrays(MeshReading& reading, const MeshArrays& mesh);
