/*
 * Brings a mesh under its limits by trying several simplifiers in turn, from the one that harms
 * the surface least to the coarsest. SimplifyToFit drives them: Collapsed works down one
 * continuing edge collapse, while Run starts again from the full mesh at each lower target. The
 * caller's fits decides whether a result is small enough, and the share of surface kept decides
 * whether it is good enough to stop at. Weaker results are kept in order of trying, and the best
 * of them is the last resort.
 */
#include "k10/simplify.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>

#include "k10/collapse.h"

namespace {

// From a target of 1000 the rounds ask for 1000, 850, 722 and so on.
constexpr double kShrink = 0.85;   // each round asks for this share of the last target
constexpr float kAnyError = 1.0f;  // relative to the mesh: let the target decide

// How Run treats the edges where two ramps meet: locked in place, free to move, or left to the
// sloppy simplifier, which does not keep the mesh's topology.
enum class Way { kBordersHeld, kBordersFree, kCoarse };

// Each try of the quadric edge collapse asks for this share of the last one's dots.
constexpr double kFewerDots = 0.97;
// Results that fit but break the surface tried before the first of them is taken.
constexpr int kBrokenTries = 6;

// The quadric edge collapse, to max_dots and then fewer until fits accepts the result.
Simplified Collapsed(const TriangleMesh& mesh, double surface, int max_dots,
                     const std::function<bool(const TriangleMesh&)>& fits,
                     const std::function<bool(const TriangleMesh&)>& sound) {
  // One collapse serves the whole loop: each round carries on from where the last stopped, so
  // targets must fall.
  Collapse collapse = StartCollapse(mesh);
  Simplified first_broken;
  int broken = 0;
  // Taking off at least one dot keeps the whole-number target falling when 3 % is less than a dot:
  // 100 goes to 97, but 20 goes to 19, not 19.4. Below 3 dots there is no triangle.
  for (double target = max_dots; target >= 3; target = std::min(target - 1, target * kFewerDots)) {
    if (!CollapseTo(collapse, static_cast<int>(target), collapse.triangles_left)) break;
    TriangleMesh simpler = CollapsedMesh(collapse, true);
    if (simpler.triangles.empty() || !fits(simpler)) continue;
    Simplified result;
    result.fits = true;
    result.error = collapse.error;
    result.surface_kept = surface > 0 ? SurfaceArea(simpler) / surface : 0;
    result.sound = sound(simpler);
    result.mesh = std::move(simpler);
    if (result.sound) return result;
    // The first broken result is the one to keep, since later ones have gone through more
    // collapsing.
    if (!first_broken.fits) first_broken = std::move(result);
    if (++broken >= kBrokenTries) break;
  }
  if (first_broken.fits) return first_broken;
  Simplified stalled;
  // fits stays false here; the count tells the caller how far the collapse came.
  stalled.fewest_triangles = static_cast<size_t>(collapse.triangles_left);
  return stalled;
}

// Simplifies each ramp's triangles apart, asking for fewer each round until fits accepts the
// result or nothing fewer comes out. surface is the whole mesh's, for the share kept.
Simplified Run(const TriangleMesh& mesh, Way way, double surface, int max_dots, int max_polygons,
               const std::function<bool(const TriangleMesh&)>& fits) {
  // Each ramp becomes its own index list, so no simplified triangle can mix two colours.
  std::map<int, std::vector<unsigned>> indices_of_ramp;
  for (const Triangle& t : mesh.triangles)
    indices_of_ramp[t.ramp].insert(indices_of_ramp[t.ramp].end(), t.v, t.v + 3);
  const float* positions = mesh.points.data()->data();
  // The points are read in place as packed floats, so the stride is the size of one three-float
  // array.
  const size_t stride = sizeof(mesh.points[0]);
  // meshoptimizer reports errors relative to the mesh's extent; this factor turns them into the
  // mesh's units.
  const float scale = meshopt_simplifyScale(positions, mesh.points.size(), stride);
  const unsigned options =
      way == Way::kBordersHeld && indices_of_ramp.size() > 1 ? meshopt_SimplifyLockBorder : 0;

  const double total = static_cast<double>(mesh.triangles.size());
  // A closed mesh of T triangles has about T / 2 dots: aim under both limits.
  double target = std::min<double>(max_polygons, 2.0 * max_dots);
  // No count equals -1, so the first round cannot pass for a stall. Later, a count stuck at 100
  // ends the loop once the target is below 72.25, which gives the simplifier some rounds to get
  // moving again.
  int last_count = -1;
  Simplified result;
  for (; target >= 1; target *= kShrink) {
    // The points are copied whole and the indices keep their meaning; points no longer used stay
    // in the list.
    TriangleMesh simpler{mesh.points, {}};
    double worst = 0;
    for (const auto& [ramp, indices] : indices_of_ramp) {
      // Never more than the ramp has: meshoptimizer takes no target past its input.
      const size_t share =
          std::clamp<size_t>(static_cast<size_t>(target * (static_cast<double>(indices.size()) / 3) / total),
                             1, indices.size() / 3);
      // Room for the full input, since the simplifier may return as many indices as it was given.
      std::vector<unsigned> out(indices.size());
      float error = 0;
      const size_t count =
          way == Way::kCoarse
              ? meshopt_simplifySloppy(out.data(), indices.data(), indices.size(), positions,
                                       mesh.points.size(), stride, 3 * share, kAnyError, &error)
              : meshopt_simplify(out.data(), indices.data(), indices.size(), positions, mesh.points.size(),
                                 stride, 3 * share, kAnyError, options, &error);
      // The ramps are simplified apart, so the error of the whole is that of the worst ramp.
      worst = std::max(worst, double(error) * scale);
      for (size_t i = 0; i + 2 < count; i += 3)
        simpler.triangles.push_back({{out[i], out[i + 1], out[i + 2]}, ramp});
    }
    const int count = static_cast<int>(simpler.triangles.size());
    if (count > 0 && fits(simpler)) {
      // Asking for fewer triangles only loses more: this is the best this way gives.
      result.fits = true;
      result.fewest_triangles = 0;
      result.error = worst;
      result.surface_kept = surface > 0 ? SurfaceArea(simpler) / surface : 0;
      result.mesh = std::move(simpler);
      return result;
    }
    // Zero stands for no count yet, so the first round's count is taken as it is.
    if (result.fewest_triangles == 0 || static_cast<size_t>(count) < result.fewest_triangles)
      result.fewest_triangles = static_cast<size_t>(count);
    // The simplifier has stopped giving fewer triangles: the mesh cannot come down further.
    if (count == last_count && target < count * kShrink * kShrink) break;
    last_count = count;
  }
  return result;
}

// The triangles' pieces (joined through shared points), each as its triangles' indices.
std::vector<std::vector<size_t>> Pieces(const TriangleMesh& mesh) {
  // A union-find over point indices: each point starts as its own root, and a triangle links its
  // three corners. Points at the same place with different indices do not join pieces.
  std::vector<unsigned> parent(mesh.points.size());
  std::iota(parent.begin(), parent.end(), 0u);
  auto root = [&](unsigned p) {
    while (parent[p] != p) p = parent[p] = parent[parent[p]];
    return p;
  };
  for (const Triangle& t : mesh.triangles)
    for (int k = 1; k < 3; k++) parent[root(t.v[k])] = root(t.v[0]);
  // Grouping by the root of one corner is enough, as the other two share it. Triangles are added
  // in ascending order, and points without a triangle form no piece.
  std::map<unsigned, std::vector<size_t>> of_root;
  for (size_t t = 0; t < mesh.triangles.size(); t++) of_root[root(mesh.triangles[t].v[0])].push_back(t);
  std::vector<std::vector<size_t>> pieces;
  for (auto& [r, triangles] : of_root) pieces.push_back(std::move(triangles));
  return pieces;
}

std::string Percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f %%", 100 * share);
  return text;
}

}  // namespace

// Half the length of the cross product of two edges, summed: legs of 3 and 4 give 12 / 2 = 6. A
// collapsed triangle adds nothing.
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

Simplified SimplifyToFit(const TriangleMesh& mesh, int max_dots, int max_polygons,
                         const std::function<bool(const TriangleMesh&)>& fits,
                         const std::function<bool(const TriangleMesh&)>& sound) {
  const double surface = SurfaceArea(mesh);
  std::vector<Simplified> tried;
  // Fitting alone does not end the search: a result that fits but keeps under half the surface is
  // put aside in tried while the next way runs.
  auto good = [](const Simplified& s) { return s.fits && s.surface_kept >= kSurfaceKeptWell; };
  size_t fewest = mesh.triangles.size();
  auto note = [&](const Simplified& s) {
    if (!s.fits && s.fewest_triangles > 0) fewest = std::min(fewest, s.fewest_triangles);
  };

  Simplified quadric = Collapsed(mesh, surface, max_dots, fits, sound);
  quadric.simplifier = "quadric edge collapse";
  if (good(quadric)) return quadric;
  note(quadric);
  std::string fell_back;
  if (!quadric.fits)
    fell_back = "The quadric edge collapse stopped at " + std::to_string(quadric.fewest_triangles) +
                " triangles, short of the limits: fell back on meshoptimizer.";
  else fell_back = "The quadric edge collapse kept too little of the surface: fell back on meshoptimizer.";
  // The sentence above reads quadric, so it has to be built before this move. The result lands
  // first in tried, which the choice at the end relies on.
  tried.push_back(std::move(quadric));
  auto fallen_back = [&](Simplified s) {
    s.fell_back = fell_back;
    return s;
  };

  std::map<int, int> ramps;
  for (const Triangle& t : mesh.triangles) ramps[t.ramp]++;
  Simplified held = Run(mesh, Way::kBordersHeld, surface, max_dots, max_polygons, fits);
  held.simplifier = ramps.size() > 1 ? "meshoptimizer, borders between colours held" : "meshoptimizer";
  if (good(held)) return fallen_back(std::move(held));
  note(held);
  // This is always the second entry in tried; the pieces step below takes its simplifier name from
  // there.
  tried.push_back(std::move(held));

  // With a single ramp, Run locks no borders in the first place, so this would repeat the try
  // above.
  if (ramps.size() > 1) {
    Simplified free = Run(mesh, Way::kBordersFree, surface, max_dots, max_polygons, fits);
    free.simplifier = "meshoptimizer, borders between colours free";
    free.given_up = "Let the borders between colours move: small gaps may show between them.";
    if (good(free)) return fallen_back(std::move(free));
    note(free);
    tried.push_back(std::move(free));
  }

  std::vector<std::vector<size_t>> pieces = Pieces(mesh);
  if (pieces.size() > 1) {
    std::vector<double> area(pieces.size());
    for (size_t p = 0; p < pieces.size(); p++) {
      TriangleMesh one{mesh.points, {}};
      for (size_t t : pieces[p]) one.triangles.push_back(mesh.triangles[t]);
      area[p] = SurfaceArea(one);
    }
    std::vector<size_t> largest_first(pieces.size());
    std::iota(largest_first.begin(), largest_first.end(), size_t{0});
    std::stable_sort(largest_first.begin(), largest_first.end(),
                     [&](size_t a, size_t b) { return area[a] > area[b]; });
    // The largest pieces that hold this share of the surface, then fewer.
    size_t last_kept = pieces.size();
    // With areas 60, 26, 10 and 4, a share of 0.99 needs all four pieces and is skipped; 0.95
    // stops at three, whose sum is 96, and so drops one piece and 4 % of the surface.
    for (double share : {0.99, 0.95, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3}) {
      size_t kept = 0;
      double sum = 0;
      while (kept < pieces.size() && (kept == 0 || sum < share * surface)) sum += area[largest_first[kept++]];
      // A lower share that picks as many pieces as before would run the same mesh again.
      if (kept >= last_kept) continue;
      last_kept = kept;
      TriangleMesh part{mesh.points, {}};
      std::vector<size_t> triangles;
      for (size_t k = 0; k < kept; k++)
        triangles.insert(triangles.end(), pieces[largest_first[k]].begin(), pieces[largest_first[k]].end());
      std::sort(triangles.begin(), triangles.end());  // in the file's order, for the fans
      for (size_t t : triangles) part.triangles.push_back(mesh.triangles[t]);
      // surface is still the whole mesh's, so the dropped pieces count against the share kept.
      Simplified fewer = Run(part, Way::kBordersHeld, surface, max_dots, max_polygons, fits);
      note(fewer);
      if (!fewer.fits) continue;
      fewer.simplifier = tried[1].simplifier;
      fewer.given_up = "Dropped " + std::to_string(pieces.size() - kept) + " of " +
                       std::to_string(pieces.size()) + " pieces, the smallest, " +
                       Percent(1 - sum / surface) + " of the surface.";
      const bool done = good(fewer);
      tried.push_back(std::move(fewer));
      if (done) return fallen_back(tried.back());
      break;  // dropping more only loses more
    }
  }

  Simplified coarse = Run(mesh, Way::kCoarse, surface, max_dots, max_polygons, fits);
  coarse.simplifier = "meshoptimizer's coarse simplifier";
  char line[96];
  std::snprintf(line, sizeof line, "Used the coarse simplifier: error %.1f units.", coarse.error);
  coarse.given_up = line;
  if (good(coarse)) return fallen_back(std::move(coarse));
  note(coarse);
  tried.push_back(std::move(coarse));

  // None kept half: the one that keeps the most, if it keeps a quarter.
  Simplified* best = nullptr;
  // On a tie the earlier, gentler way stays, because the comparison is strict.
  for (Simplified& s : tried)
    if (s.fits && (!best || s.surface_kept > best->surface_kept)) best = &s;
  // A failed result carries the best share that any fitting try kept, or, when nothing fitted, the
  // fewest triangles reached.
  Simplified result;
  if (best) result.surface_kept = best->surface_kept;
  else result.fewest_triangles = fewest;
  if (!best || best->surface_kept < kLeastSurfaceKept) return result;
  // The first entry is the quadric collapse itself, so it gets no sentence about falling back.
  if (best == &tried.front()) return std::move(*best);
  return fallen_back(std::move(*best));
}
