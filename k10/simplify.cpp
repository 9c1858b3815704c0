#include "k10/simplify.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <map>

namespace {

constexpr double kShrink = 0.85;        // each round asks for this share of the last target
constexpr float kAnyError = 1.0f;       // relative to the mesh: let the target decide

}  // namespace

Simplified SimplifyToFit(const TriangleMesh& mesh, int max_dots, int max_polygons,
                         const std::function<bool(const TriangleMesh&)>& fits) {
  std::map<int, std::vector<unsigned>> indices_of_ramp;
  for (const Triangle& t : mesh.triangles) indices_of_ramp[t.ramp].insert(indices_of_ramp[t.ramp].end(), t.v, t.v + 3);
  const float* positions = mesh.points.data()->data();
  const size_t stride = sizeof(mesh.points[0]);
  const float scale = meshopt_simplifyScale(positions, mesh.points.size(), stride);
  const unsigned options = indices_of_ramp.size() > 1 ? meshopt_SimplifyLockBorder : 0;

  const double total = static_cast<double>(mesh.triangles.size());
  // A closed mesh of T triangles has about T / 2 dots: aim under both limits.
  double target = std::min<double>(max_polygons, 2.0 * max_dots);
  int last_count = -1;
  Simplified result;
  for (; target >= 1; target *= kShrink) {
    TriangleMesh simpler{mesh.points, {}};
    double worst = 0;
    for (const auto& [ramp, indices] : indices_of_ramp) {
      const size_t share = std::max<size_t>(1, static_cast<size_t>(target * (indices.size() / 3) / total));
      std::vector<unsigned> out(indices.size());
      float error = 0;
      const size_t count = meshopt_simplify(out.data(), indices.data(), indices.size(), positions, mesh.points.size(),
                                            stride, 3 * share, kAnyError, options, &error);
      worst = std::max(worst, double(error) * scale);
      for (size_t i = 0; i + 2 < count; i += 3) simpler.triangles.push_back({{out[i], out[i + 1], out[i + 2]}, ramp});
    }
    const int count = static_cast<int>(simpler.triangles.size());
    if (fits(simpler)) return {true, count, worst};
    // The simplifier has stopped giving fewer triangles: the mesh cannot come down further.
    if (count == last_count && target < count * kShrink * kShrink) break;
    last_count = count;
  }
  return result;
}
