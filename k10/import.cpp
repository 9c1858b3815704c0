#include "k10/import.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "geometry/fixedl.h"
#include "k10/collapse.h"
#include "k10/error.h"
#include "k10/flat_join.h"
#include "k10/object_file.h"
#include "k10/output.h"
#include "k10/ramps.h"
#include "k10/reader_cage.h"
#include "k10/shape.h"
#include "k10/simplify.h"
#include "k10/topology.h"
#include "state/state.h"

namespace {

constexpr float kLargestCoordinate = 500.0f;
// How far off its plane a corner of a polygon joined to fit the polygon limit may stand, as a
// share of the object's size (the fan KOB draws differs from the triangles by no more). On
// bench/import_quality.sh's meshes at size 300, 0.25, 0.5, 1, 2 and 4 units gave a median
// error of 0.89, 0.80, 0.67, 0.66 and 0.67 times MeshLab's: below 1 unit the joins run out
// and fewer dots must do; above 2 nothing is gained.
constexpr double kMaxBendOfSize = 2.0 / 300;

struct Placed {
  double factor = 1;
  std::array<double, 3> offset{0, 0, 0};  // added to every point before scaling
};

// Along each axis, the shift under a unit that brings the faces across it nearest to whole
// numbers (a flat side halfway between two would be half a unit off whichever it is rounded
// to): the sum over the triangles of area times the square of the normal's part along the
// axis times the square of each corner's distance to a whole number, least. A shift that
// gains little is not made, so a mesh with no flat sides stays centred.
std::array<double, 3> WholeNumberShift(const TriangleMesh& mesh) {
  constexpr int kSteps = 8;
  std::array<double, 3> shift{0, 0, 0};
  std::array<std::array<double, kSteps>, 3> cost{};
  for (const Triangle& t : mesh.triangles) {
    const auto& p0 = mesh.points[t.v[0]];
    const auto& p1 = mesh.points[t.v[1]];
    const auto& p2 = mesh.points[t.v[2]];
    const double u[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
    const double v[3] = {double(p2[0]) - p0[0], double(p2[1]) - p0[1], double(p2[2]) - p0[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0)) continue;
    for (int a = 0; a < 3; a++) {
      const double weight = n[a] * n[a] / length;  // twice the area times the part squared
      if (weight < 1e-9 * length) continue;
      for (int k = 0; k < kSteps; k++) {
        const double s = double(k) / kSteps - 0.5 + 1.0 / kSteps;
        for (unsigned w : t.v) {
          const double x = mesh.points[w][a] + s, off = x - std::round(x);
          cost[a][k] += weight * off * off;
        }
      }
    }
  }
  for (int a = 0; a < 3; a++) {
    const int none = kSteps / 2 - 1;  // the step of no shift
    int best = none;
    for (int k = 0; k < kSteps; k++)
      if (cost[a][k] < cost[a][best]) best = k;
    if (cost[a][best] < 0.5 * cost[a][none]) shift[a] = double(best) / kSteps - 0.5 + 1.0 / kSteps;
  }
  return shift;
}

// Moves the mesh so its bounds are centred on the origin (unless keep_origin), then scales
// it so the largest extent is size. A mesh kept at its origin that would then reach past
// +-500 is centred all the same.
Placed PlaceAndScale(TriangleMesh& mesh, int size, bool keep_origin, const std::string& in) {
  std::array<float, 3> low = mesh.points[mesh.triangles[0].v[0]], high = low;
  for (const Triangle& t : mesh.triangles)
    for (unsigned v : t.v)
      for (int a = 0; a < 3; a++) {
        low[a] = std::min(low[a], mesh.points[v][a]);
        high[a] = std::max(high[a], mesh.points[v][a]);
      }
  double extent = 0;
  for (int a = 0; a < 3; a++) extent = std::max(extent, double(high[a]) - low[a]);
  if (!(extent > 0) || !std::isfinite(extent)) throw K10Error(in + ": all its faces lie on one point.");
  Placed placed;
  placed.factor = size / extent;
  bool outside = false;
  for (int a = 0; a < 3; a++)
    outside = outside || std::fabs(low[a] * placed.factor) > kLargestCoordinate ||
              std::fabs(high[a] * placed.factor) > kLargestCoordinate;
  if (!keep_origin || outside)
    for (int a = 0; a < 3; a++) placed.offset[a] = -(double(low[a]) + high[a]) / 2;
  for (auto& p : mesh.points)
    for (int a = 0; a < 3; a++)
      p[a] = static_cast<float>(std::clamp((p[a] + placed.offset[a]) * placed.factor,
                                           -double(kLargestCoordinate), double(kLargestCoordinate)));
  if (!keep_origin || outside) {
    const std::array<double, 3> shift = WholeNumberShift(mesh);
    for (auto& p : mesh.points)
      for (int a = 0; a < 3; a++) p[a] = static_cast<float>(p[a] + shift[a]);
    for (int a = 0; a < 3; a++) placed.offset[a] += shift[a] / placed.factor;
  }
  return placed;
}

void PutInObjectArrays(const Shape& shape) {
  NumOfDots = static_cast<int>(shape.dots.size());
  for (int i = 0; i < NumOfDots; i++) {
    DotObject[i].ox = FromInt(shape.dots[i][0]);
    DotObject[i].oy = FromInt(shape.dots[i][1]);
    DotObject[i].oz = FromInt(shape.dots[i][2]);
  }
  NumOfPolygons = static_cast<int>(shape.faces.size());
  for (int i = 0; i < NumOfPolygons; i++) {
    const Face& f = shape.faces[i];
    Polygon[i].NumOfVertices = static_cast<int>(f.v.size());
    for (size_t v = 0; v < f.v.size(); v++) Polygon[i].vertex[v] = f.v[v];
    Polygon[i].color = f.ramp;
  }
}

bool Fits(const Shape& shape, const ImportOptions& o) {
  return !shape.dots.empty() && static_cast<int>(shape.dots.size()) <= o.max_dots &&
         static_cast<int>(shape.faces.size()) <= o.max_polygons;
}

// The polygons of a mesh: coplanar triangles joined, and nearly coplanar polygons too where
// that is needed to fit.
Shape FitShape(const TriangleMesh& mesh, const ImportOptions& o) {
  Shape shape = BuildShape(mesh, kMaxVertices, true);
  // Joining polygons leaves the dots as they are: with too many, it cannot help.
  if (static_cast<int>(shape.faces.size()) > o.max_polygons &&
      static_cast<int>(shape.dots.size()) <= o.max_dots)
    JoinNearlyFlat(shape, o.max_polygons, kMaxVertices, kMaxBendOfSize * o.size);
  return shape;
}

// No open edge where the file had none, and no edge on more faces or wound worse than there.
bool AsWhole(const Topology& now, const Topology& read) {
  return (read.open_edges > 0 || now.open_edges == 0) && now.non_manifold_edges <= read.non_manifold_edges &&
         now.wound_against <= read.wound_against;
}

// "1 face", "2 faces".
std::string Count(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void SaySurface(const Topology& now, const Topology& read) {
  if (now == Topology{}) {
    std::printf("The surface is closed: every edge lies between two polygons wound alike.\n");
    return;
  }
  std::printf(
      "The surface is not closed: %s (the file had %d), %s on more than two polygons (the file had %d), %s "
      "between polygons wound against each other (the file had %d).\n",
      Count(now.open_edges, "open edge", "open edges").c_str(), read.open_edges,
      Count(now.non_manifold_edges, "edge", "edges").c_str(), read.non_manifold_edges,
      Count(now.wound_against, "edge", "edges").c_str(), read.wound_against);
}

void SayWhatWasLeftOut(const ReadMesh& read) {
  if (read.dropped_points > 0)
    std::printf("Left out %s, and the %s on %s.\n",
                Count(read.dropped_points, "vertex that is not a finite number",
                      "vertices that are not finite numbers")
                    .c_str(),
                Count(read.dropped_faces, "face", "faces").c_str(), read.dropped_points == 1 ? "it" : "them");
  if (read.files_refused)
    std::printf("Left out the files it names outside its folder (only files in its own folder are read).\n");
}

// The output must not replace a file the reader took in: the input, or a file beside it.
void CheckNotRead(const std::string& out, const ReadMesh& read) {
  struct stat o {};
  if (stat(out.c_str(), &o) != 0) return;
  const FileId id{static_cast<uint64_t>(o.st_dev), static_cast<uint64_t>(o.st_ino)};
  if (std::find(read.files_read.begin(), read.files_read.end(), id) != read.files_read.end())
    throw K10Error(out + ": is a file the input needs; write the output to another file.");
}

}  // namespace

void RunImport(const std::string& in, const std::string& out, const ImportOptions& options) {
  CheckImportOptions(options);
  CheckOutput(out, in);
  ReadMesh read = ReadMeshCaged(in, options.limits);
  CheckNotRead(out, read);
  ImportMesh(std::move(read), in, out, options);
}

void CheckImportOptions(const ImportOptions& options) {
  if (options.size < 1 || options.size > 1000)
    throw K10Error("--size must be from 1 to 1000.", kBadCommandLine);
  if (options.max_dots < 3 || options.max_dots > kMaxDots)
    throw K10Error("--max-dots must be from 3 to 300.", kBadCommandLine);
  if (options.max_polygons < 1 || options.max_polygons > kMaxPolygons)
    throw K10Error("--max-polygons must be from 1 to 400.", kBadCommandLine);

  if (options.limits.seconds < 1 || options.limits.seconds > 3600)
    throw K10Error("--time-limit must be from 1 to 3600 seconds.", kBadCommandLine);
  if (options.limits.memory_mib < 64 || options.limits.memory_mib > 65536)
    throw K10Error("--memory-limit must be from 64 to 65536 MiB.", kBadCommandLine);
}

void ImportMesh(ReadMesh read, const std::string& in, const std::string& out, const ImportOptions& options) {
  TriangleMesh& mesh = read.mesh;
  if (mesh.triangles.empty()) {
    SayWhatWasLeftOut(read);
    throw K10Error(in + ": holds no faces to import.");
  }
  std::set<unsigned> used;
  for (const Triangle& t : mesh.triangles) used.insert(t.v, t.v + 3);
  const size_t dots_read = used.size(), triangles_read = mesh.triangles.size();
  std::printf("Read %s: %s, %s (polygons fanned out).\n", in.c_str(), Count(dots_read, "dot", "dots").c_str(),
              Count(triangles_read, "triangle", "triangles").c_str());
  SayWhatWasLeftOut(read);

  const Placed placed = PlaceAndScale(mesh, options.size, options.keep_origin, in);
  if (placed.offset != std::array<double, 3>{0, 0, 0})
    std::printf("Centred on the origin: moved by X %+g, Y %+g, Z %+g (the file's units)%s.\n",
                placed.offset[0] + 0.0, placed.offset[1] + 0.0, placed.offset[2] + 0.0,
                options.keep_origin ? ", as kept at its origin it would reach past 500" : "");
  else std::printf("Kept the file's origin.\n");
  std::printf("Scaled by %g so the largest extent is %d.\n", placed.factor, options.size);

  // The file's own polygons are kept as they are unless joining triangles is needed to fit.
  const Topology read_topology = TopologyOf(mesh);
  Shape shape = BuildShape(mesh, kMaxVertices, false);
  const bool few_enough_dots = static_cast<int>(shape.dots.size()) <= options.max_dots;
  // Rounded to the nearest whole numbers, points may meet and triangles fall on a line: then
  // each point goes where the collapse's rounding puts it, minding its triangles.
  TriangleMesh rounded_with_care;
  const TriangleMesh* unsimplified = &mesh;
  if (few_enough_dots && !AsWhole(TopologyOf(shape), read_topology)) {
    rounded_with_care = CollapsedMesh(StartCollapse(mesh), true);
    Shape again = BuildShape(rounded_with_care, kMaxVertices, false);
    if (AsWhole(TopologyOf(again), read_topology)) {
      shape = std::move(again);
      unsimplified = &rounded_with_care;
    }
  }
  if (!Fits(shape, options) && few_enough_dots) shape = FitShape(*unsimplified, options);
  std::string simplifier = "none";
  if (!Fits(shape, options)) {
    const Simplified simplified = SimplifyToFit(
        mesh, options.max_dots, options.max_polygons,
        [&](const TriangleMesh& m) { return Fits(FitShape(m, options), options); },
        [&](const TriangleMesh& m) { return AsWhole(TopologyOf(FitShape(m, options)), read_topology); });
    const std::string limits =
        std::to_string(options.max_dots) + " dots and " + std::to_string(options.max_polygons) + " polygons";
    // No way fitted, so no share of the surface was ever weighed: say where they stopped.
    if (!simplified.fits && shape.triangles == 0)
      throw K10Error(in + ": cannot be simplified to within " + limits +
                     ": every face lies on a line or a point once rounded to whole numbers.");
    if (!simplified.fits && simplified.fewest_triangles > 0)
      throw K10Error(in + ": cannot be simplified to within " + limits +
                     ": no simplifier came down that far (the fewest was " +
                     std::to_string(simplified.fewest_triangles) +
                     (simplified.fewest_triangles == 1 ? " triangle)." : " triangles)."));
    if (!simplified.fits)
      throw K10Error(in + ": cannot be simplified to within " + limits +
                     " keeping a quarter of its surface (the best way kept " +
                     std::to_string(static_cast<int>(std::lround(100 * simplified.surface_kept))) + " %).");
    if (!simplified.fell_back.empty()) std::printf("%s\n", simplified.fell_back.c_str());
    shape = FitShape(simplified.mesh, options);
    char line[160];
    std::snprintf(line, sizeof line, "%s (error %.2f units)", simplified.simplifier.c_str(),
                  simplified.error);
    simplifier = line;
    std::printf("Simplified to %s (error %.2f units), keeping %.0f %% of the surface.\n",
                Count(simplified.mesh.triangles.size(), "triangle", "triangles").c_str(), simplified.error,
                100 * simplified.surface_kept);
    if (!simplified.given_up.empty()) std::printf("%s\n", simplified.given_up.c_str());
  }
  if (shape.turned_inside_out) std::printf("Turned every face over: the mesh was wound inward.\n");
  if (shape.collapsed > 0)
    std::printf("Left out %s on a line or a point once rounded to whole numbers.\n",
                Count(shape.collapsed, "triangle that lies", "triangles that lie").c_str());
  std::printf("Joined %s into %s.\n", Count(shape.triangles, "triangle", "triangles").c_str(),
              Count(shape.faces.size(), "convex polygon", "convex polygons").c_str());
  if (shape.flat_joins > 0)
    std::printf(
        "Joined %s of polygons that lie nearly in one plane to fit %d polygons (a corner at most "
        "%.2f units off its polygon's plane).\n",
        Count(shape.flat_joins, "pair", "pairs").c_str(), options.max_polygons, shape.bend);
  SaySurface(TopologyOf(shape), read_topology);

  PutInObjectArrays(shape);
  SaveObject(out);
  std::map<int, int> ramps;
  for (const Face& f : shape.faces) ramps[f.ramp]++;
  std::printf("Wrote %s: %s, %s, colour ramps", out.c_str(), Count(shape.dots.size(), "dot", "dots").c_str(),
              Count(shape.faces.size(), "polygon", "polygons").c_str());
  for (const auto& [r, n] : ramps) std::printf(" %d", r);
  std::printf(".\n");
  std::printf("Colours:");
  const char* comma = " ";
  for (const auto& [r, n] : ramps) {
    std::printf("%sramp %d (%s) on %d polygon%s", comma, r, RampName(r), n, n == 1 ? "" : "s");
    comma = ", ";
  }
  std::printf(".\n");
  std::printf("In all: %zu -> %s, %s -> %s; simplifier: %s; scale %g.\n", dots_read,
              Count(shape.dots.size(), "dot", "dots").c_str(),
              Count(triangles_read, "triangle", "triangles").c_str(),
              Count(shape.faces.size(), "polygon", "polygons").c_str(), simplifier.c_str(), placed.factor);
}
