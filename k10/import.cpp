#include "k10/import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "geometry/fixedl.h"
#include "k10/error.h"
#include "k10/object_file.h"
#include "k10/output.h"
#include "k10/reader_cage.h"
#include "k10/shape.h"
#include "k10/simplify.h"
#include "state/state.h"

namespace {

constexpr float kLargestCoordinate = 500.0f;

// Scales about the origin so the largest extent is size; an object that would then reach
// past +-500 is moved to have its centre at the origin. Returns the factor.
double ScaleToSize(TriangleMesh& mesh, int size, bool* centred, const std::string& in) {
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
  const double factor = size / extent;
  bool outside = false;
  for (int a = 0; a < 3; a++)
    outside = outside || std::fabs(low[a] * factor) > kLargestCoordinate ||
              std::fabs(high[a] * factor) > kLargestCoordinate;
  *centred = outside;
  for (auto& p : mesh.points)
    for (int a = 0; a < 3; a++) {
      const double centre = outside ? (double(low[a]) + high[a]) / 2 : 0.0;
      p[a] = static_cast<float>(
          std::clamp((p[a] - centre) * factor, -double(kLargestCoordinate), double(kLargestCoordinate)));
    }
  return factor;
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

}  // namespace

void RunImport(const std::string& in, const std::string& out, const ImportOptions& options) {
  CheckImportOptions(options);
  CheckOutput(out, in);
  ImportMesh(ReadMeshCaged(in, options.limits), in, out, options);
}

void CheckImportOptions(const ImportOptions& options) {
  if (options.size < 1 || options.size > 1000) throw K10Error("--size must be from 1 to 1000.");
  if (options.max_dots < 3 || options.max_dots > kMaxDots)
    throw K10Error("--max-dots must be from 3 to 300.");
  if (options.max_polygons < 1 || options.max_polygons > kMaxPolygons)
    throw K10Error("--max-polygons must be from 1 to 400.");

  if (options.limits.seconds < 1 || options.limits.seconds > 3600)
    throw K10Error("--time-limit must be from 1 to 3600 seconds.");
  if (options.limits.memory_mib < 64 || options.limits.memory_mib > 65536)
    throw K10Error("--memory-limit must be from 64 to 65536 MiB.");
}

void ImportMesh(ReadMesh read, const std::string& in, const std::string& out, const ImportOptions& options) {
  TriangleMesh& mesh = read.mesh;
  std::set<unsigned> used;
  for (const Triangle& t : mesh.triangles) used.insert(t.v, t.v + 3);
  std::printf("Read %s: %zu dots, %zu triangles (polygons fanned out).\n", in.c_str(), used.size(),
              mesh.triangles.size());
  if (read.dropped_points > 0)
    std::printf("Left out %llu vertices that are not finite numbers, and the %llu faces on them.\n",
                static_cast<unsigned long long>(read.dropped_points),
                static_cast<unsigned long long>(read.dropped_faces));

  bool centred = false;
  const double factor = ScaleToSize(mesh, options.size, &centred, in);
  std::printf("Scaled by %g so the largest extent is %d%s.\n", factor, options.size,
              centred ? ", centred on the origin" : "");

  // The file's own polygons are kept as they are unless joining triangles is needed to fit.
  Shape shape = BuildShape(mesh, kMaxVertices, false);
  if (!Fits(shape, options)) shape = BuildShape(mesh, kMaxVertices, true);
  if (!Fits(shape, options)) {
    const Simplified simplified =
        SimplifyToFit(mesh, options.max_dots, options.max_polygons, [&](const TriangleMesh& m) {
          shape = BuildShape(m, kMaxVertices, true);
          return Fits(shape, options);
        });
    if (!simplified.fits)
      throw K10Error(in + ": cannot be simplified to within " + std::to_string(options.max_dots) +
                     " dots and " + std::to_string(options.max_polygons) +
                     " polygons without losing most of its surface.");
    std::printf("Simplified to %d triangles (error %.2f units).\n", simplified.triangles, simplified.error);
  }
  if (shape.turned_inside_out) std::printf("Turned every face over: the mesh was wound inward.\n");
  std::printf("Joined %d triangles into %zu convex polygons.\n", shape.triangles, shape.faces.size());

  PutInObjectArrays(shape);
  SaveObject(out);
  std::set<int> ramps;
  for (const Face& f : shape.faces) ramps.insert(f.ramp);
  std::printf("Wrote %s: %zu dots, %zu polygons, colour ramps", out.c_str(), shape.dots.size(),
              shape.faces.size());
  for (int r : ramps) std::printf(" %d", r);
  std::printf(".\n");
}
