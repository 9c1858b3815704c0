/*
 * Turns one mesh's plain arrays into points and coloured triangles, added to the reading so far.
 * Each vertex is first mapped to a merged point or marked as dropped; faces are then looked up
 * through that table, given a ramp and cut into triangles.
 */
#include "k10/mesh_arrays.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "k10/axes.h"
#include "k10/ramps.h"

namespace {

constexpr int kPlainRamp = 1;  // the grey ramp (59 down to 32, r = g = b), for faces with no colour
constexpr unsigned kNoPoint = std::numeric_limits<unsigned>::max();

// glTF's colours are linear; the ramps are sRGB.
double SrgbFromLinear(double c) {
  c = std::clamp(c, 0.0, 1.0);
  return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

int MaterialRamp(const MaterialColour& colour, bool linear) {
  if (!colour.given) return kPlainRamp;
  if (linear)
    return NearestRamp(SrgbFromLinear(colour.r) * 255.0, SrgbFromLinear(colour.g) * 255.0,
                       SrgbFromLinear(colour.b) * 255.0);
  return NearestRamp(colour.r * 255.0, colour.g * 255.0, colour.b * 255.0);
}

bool Finite(const std::array<float, 3>& p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

}  // namespace

void AddMeshArrays(MeshReading& reading, const MeshArrays& source) {
  ReadMesh& read = reading.read;
  TriangleMesh& mesh = read.mesh;
  std::map<std::array<float, 3>, unsigned>& point_of = reading.point_of;
  const int material_ramp = MaterialRamp(source.material, source.linear);
  std::vector<unsigned> point(source.count, kNoPoint);
  for (uint32_t v = 0; v < source.count; v++) {
    const float* p = source.points + 3 * v;
    const ObjectPoint o = ObjectFromUser(p[0], p[1], p[2]);
    const std::array<float, 3> key = {float(o.ox), float(o.oy), float(o.oz)};
    // Tested before the map sees the key: a NaN has no place in its ordering.
    if (!Finite(key)) {
      read.dropped_points++;
      continue;
    }
    // For a known position emplace adds nothing and returns the earlier index, also one from a
    // previous mesh.
    auto [it, added] = point_of.emplace(key, static_cast<unsigned>(mesh.points.size()));
    if (added) mesh.points.push_back(key);
    point[v] = it->second;
  }
  const uint32_t* face = source.indices;
  // The step runs after continue too, and moves face on before f changes, so skipped faces keep
  // the indices aligned.
  for (uint32_t f = 0; f < source.face_count; face += source.face_sizes[f], f++) {
    const uint32_t size = source.face_sizes[f];
    if (size < 3) continue;
    bool kept = true;
    // The range test comes first, as it guards the lookup in point.
    for (uint32_t k = 0; k < size; k++) kept = kept && face[k] < source.count && point[face[k]] != kNoPoint;
    if (!kept) {
      read.dropped_faces++;
      continue;
    }
    int ramp = material_ramp;
    if (source.colours) {
      double rgb[3] = {0, 0, 0};
      for (uint32_t k = 0; k < size; k++)
        for (int c = 0; c < 3; c++) rgb[c] += source.colours[4 * face[k] + c] * 255.0 / size;
      ramp = NearestRamp(rgb[0], rgb[1], rgb[2]);
    }
    // A face 0 1 2 3 gives 0 1 2 and 0 2 3.
    for (uint32_t k = 1; k + 1 < size; k++)
      mesh.triangles.push_back({{point[face[0]], point[face[k]], point[face[k + 1]]}, ramp});
  }
}
