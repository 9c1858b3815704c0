#include "k10/simplify.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr double kShrink = 0.85;   // each round asks for this share of the last target
constexpr float kAnyError = 1.0f;  // relative to the mesh: let the target decide
// A mesh that fits only once the simplifier has dropped most of its surface (whole pieces
// of it, for one) is not the mesh the user asked for.
constexpr double kLeastSurfaceKept = 0.5;

double SurfaceArea(const TriangleMesh& mesh) {
  double area = 0;
  for (const Triangle& t : mesh.triangles) {
    const auto& a = mesh.points[t.v[0]];
    const auto& b = mesh.points[t.v[1]];
    const auto& c = mesh.points[t.v[2]];
    const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    area += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
  }
  return area;
}

}  // namespace

Simplified SimplifyToFit(const TriangleMesh& mesh, int max_dots, int max_polygons,
                         const std::function<bool(const TriangleMesh&)>& fits) {
  std::map<int, std::vector<unsigned>> indices_of_ramp;
  for (const Triangle& t : mesh.triangles)
    indices_of_ramp[t.ramp].insert(indices_of_ramp[t.ramp].end(), t.v, t.v + 3);
  const float* positions = mesh.points.data()->data();
  const size_t stride = sizeof(mesh.points[0]);
  const float scale = meshopt_simplifyScale(positions, mesh.points.size(), stride);
  const unsigned options = indices_of_ramp.size() > 1 ? meshopt_SimplifyLockBorder : 0;

  const double total = static_cast<double>(mesh.triangles.size());
  // A closed mesh of T triangles has about T / 2 dots: aim under both limits.
  double target = std::min<double>(max_polygons, 2.0 * max_dots);
  const double surface = SurfaceArea(mesh);
  int last_count = -1;
  Simplified result;
  for (; target >= 1; target *= kShrink) {
    TriangleMesh simpler{mesh.points, {}};
    double worst = 0;
    for (const auto& [ramp, indices] : indices_of_ramp) {
      // Never more than the ramp has: meshoptimizer takes no target past its input.
      const size_t share =
          std::clamp<size_t>(static_cast<size_t>(target * (static_cast<double>(indices.size()) / 3) / total),
                             1, indices.size() / 3);
      std::vector<unsigned> out(indices.size());
      float error = 0;
      const size_t count =
          meshopt_simplify(out.data(), indices.data(), indices.size(), positions, mesh.points.size(), stride,
                           3 * share, kAnyError, options, &error);
      worst = std::max(worst, double(error) * scale);
      for (size_t i = 0; i + 2 < count; i += 3)
        simpler.triangles.push_back({{out[i], out[i + 1], out[i + 2]}, ramp});
    }
    const int count = static_cast<int>(simpler.triangles.size());
    if (fits(simpler)) {
      // Asking for fewer triangles only loses more: this is the best there is.
      if (SurfaceArea(simpler) < kLeastSurfaceKept * surface) return result;
      return {true, count, worst};
    }
    // The simplifier has stopped giving fewer triangles: the mesh cannot come down further.
    if (count == last_count && target < count * kShrink * kShrink) break;
    last_count = count;
  }
  return result;
}
