// k10 import of dense meshes made here: a closed mesh comes in closed and wound outward, the
// dot limit is used, the quadric collapse's placement beats keeping original points, a mesh
// the collapse cannot bring down says so rather than naming a rule that never ran, and
// small, flat and degenerate meshes end in a sentence, never a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#include "geometry/fixedl.h"
#include "k10/collapse.h"
#include "state/state.h"
#include "tests/k10/k10_support.h"
#include "tests/scratch_dir.h"

namespace {

using Point = std::array<double, 3>;
// Triangles index points from 0, and the order of the three corners carries the winding:
// counter-clockwise seen from outside means outward.
struct Mesh {
  std::vector<Point> points;
  std::vector<std::array<int, 3>> triangles;
};

std::string Obj(const Mesh& m) {
  std::ostringstream obj;
  // Nine significant digits are enough to tell neighbouring floats apart; the stream's default of
  // six would blur the finer shapes.
  obj.precision(9);
  for (const Point& p : m.points) obj << "v " << p[0] << " " << p[1] << " " << p[2] << "\n";
  // OBJ counts vertices from 1, so triangle {0, 11, 5} is written "f 1 12 6".
  for (const auto& t : m.triangles) obj << "f " << t[0] + 1 << " " << t[1] + 1 << " " << t[2] + 1 << "\n";
  return obj.str();
}

// A unit sphere of 20 x 4^levels triangles wound outward, each point moved by shape.
Mesh Icosphere(int levels, const std::function<Point(const Point&)>& shape) {
  // With the golden ratio t, the twelve points below are the corners of a regular icosahedron.
  // They are not yet at length 1; the last loop sees to that.
  const double t = (1 + std::sqrt(5.0)) / 2;
  Mesh m{{{-1, t, 0},
          {1, t, 0},
          {-1, -t, 0},
          {1, -t, 0},
          {0, -1, t},
          {0, 1, t},
          {0, -1, -t},
          {0, 1, -t},
          {t, 0, -1},
          {t, 0, 1},
          {-t, 0, -1},
          {-t, 0, 1}},
         {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
          {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
          {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}}};
  for (int level = 0; level < levels; level++) {
    // Two triangles share an edge and must share its midpoint too, or the mesh would come apart
    // along that edge. With sharing, n levels give 10 x 4^n + 2 points: 162 for two levels, 2,562
    // for four.
    std::map<std::pair<int, int>, int> middle;
    auto mid = [&](int a, int b) {
      // Sorted, so that the neighbour walking the edge from b to a finds the midpoint stored for a
      // to b.
      const auto key = std::minmax(a, b);
      if (auto it = middle.find(key); it != middle.end()) return it->second;
      const Point& p = m.points[a];
      const Point& q = m.points[b];
      // The midpoint is computed in full before push_back may move the array, which leaves p and q
      // dangling; neither is used after this.
      m.points.push_back({(p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2});
      return middle[key] = static_cast<int>(m.points.size()) - 1;
    };
    std::vector<std::array<int, 3>> finer;
    for (const auto& [a, b, c] : m.triangles) {
      const int ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
      // Three corner triangles and the middle one, each turning the same way as its parent, so the
      // outward winding lasts through the levels.
      finer.insert(finer.end(), {{a, ab, ca}, {b, bc, ab}, {c, ca, bc}, {ab, bc, ca}});
    }
    m.triangles = std::move(finer);
  }
  // Points are pushed out to the sphere once, after the last split. Shape is called once for each
  // point, in index order, so a shape that draws random numbers gives the same mesh from the same
  // seed.
  for (Point& p : m.points) {
    const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    p = shape({p[0] / length, p[1] / length, p[2] / length});
  }
  return m;
}

Mesh Torus(int around, int across, double r) {
  Mesh m;
  for (int i = 0; i < around; i++)
    for (int j = 0; j < across; j++) {
      // The angle u goes round the hole and v round the tube, whose centre line is a circle of
      // radius 1.
      const double u = 2 * M_PI * i / around, v = 2 * M_PI * j / across;
      m.points.push_back(
          {(1 + r * std::cos(v)) * std::cos(u), (1 + r * std::cos(v)) * std::sin(u), r * std::sin(v)});
    }
  for (int i = 0; i < around; i++)
    for (int j = 0; j < across; j++) {
      // The remainders join the last ring to the first and close each ring. With around 120 and
      // across 40, i = 119 gives b = 0 x 40 + j, a point of ring 0.
      const int a = i * across + j, b = (i + 1) % around * across + j;
      const int c = (i + 1) % around * across + (j + 1) % across, d = i * across + (j + 1) % across;
      m.triangles.push_back({a, b, c});
      m.triangles.push_back({a, c, d});
    }
  return m;
}

Point Noisy(const Point& p, std::mt19937& random, double amount) {
  // One factor for all three coordinates moves the point along its own ray from the origin: at
  // 0.004, between 0.996 and 1.004 of its length. A sphere gets rough this way without folding
  // over.
  const double f = 1 + std::uniform_real_distribution<double>(-amount, amount)(random);
  return {p[0] * f, p[1] * f, p[2] * f};
}

// The object in the editor's arrays: open edges, edges on more than two polygons, edges
// both of whose polygons run them the same way, and six times its signed volume.
struct Surface {
  int open = 0, more = 0, against = 0;
  double volume6 = 0;
};
// Reads the editor's global arrays, so LoadK10 must have filled them first.
Surface SurfaceOfArrays() {
  std::map<std::pair<int, int>, std::pair<int, int>> runs;  // edge -> (forward, backward)
  Surface s;
  auto at = [](int d) {
    return Point{double(IntPart(DotObject[d].ox)), double(IntPart(DotObject[d].oy)),
                 double(IntPart(DotObject[d].oz))};
  };
  for (int i = 0; i < NumOfPolygons; i++) {
    const int n = Polygon[i].NumOfVertices;
    for (int v = 0; v < n; v++) {
      const int a = Polygon[i].vertex[v], b = Polygon[i].vertex[(v + 1) % n];
      // A triangle 0, 1, 2 runs edge (0,1) forward, (1,2) forward and (0,2) backward. A neighbour
      // wound alike runs the shared edge the other way, so a sound edge ends at one forward and
      // one backward.
      auto& r = runs[std::minmax(a, b)];
      (a < b ? r.first : r.second)++;
    }
    const Point o = at(Polygon[i].vertex[0]);
    // Fans the polygon from its first vertex into n - 2 triangles.
    for (int v = 1; v + 1 < n; v++) {
      const Point b = at(Polygon[i].vertex[v]), c = at(Polygon[i].vertex[v + 1]);
      // The determinant of the three corners is six times the signed volume of the tetrahedron
      // they make with the origin. Over a closed surface these add up to the enclosed volume,
      // positive when wound outward, wherever the origin lies; over an open one the sum depends on
      // the origin.
      s.volume6 += o[0] * (b[1] * c[2] - b[2] * c[1]) - o[1] * (b[0] * c[2] - b[2] * c[0]) +
                   o[2] * (b[0] * c[1] - b[1] * c[0]);
    }
  }
  for (const auto& [edge, r] : runs) {
    const int faces = r.first + r.second;
    // By the last branch the edge has exactly two polygons, so a forward count of 0 or 2 means
    // both run it the same way.
    if (faces == 1) s.open++;
    else if (faces > 2) s.more++;
    else if (r.first != 1) s.against++;
  }
  return s;
}

TEST(K10FaithfulImport, ClosedMeshesComeInClosedWoundOutwardUsingTheDots) {
  ScratchDir dir("k10-closed");
  std::mt19937 random(7);
  struct Case {
    const char* name;
    Mesh mesh;
    // The floor under the limit of 300 dots: a result that meets the limits by throwing away far
    // more than it must fails here.
    int least_dots;
    std::vector<std::string> options;
    // What the report must name. The small sphere overrides it: 162 dots and 320 triangles are
    // within the limits already, so nothing is simplified and all 162 dots must survive.
    const char* simplifier = "simplifier: quadric edge collapse";
  } cases[] = {
      {"a noisy sphere of 20,480 triangles",
       Icosphere(5, [&](const Point& p) { return Noisy(p, random, 0.004); }), 280},
      {"a torus of 9,600 triangles", Torus(120, 40, 0.35), 280},
      {"a cube with a dent in its top",
       Icosphere(4,
                 [](const Point& p) {
                   // Dividing by the largest coordinate moves a point of the sphere out to the
                   // cube from -1 to 1.
                   const double m = std::max({std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
                   Point q = {p[0] / m, p[1] / m, p[2] / m};
                   const double r2 = q[0] * q[0] + q[2] * q[2];
                   // The dent is 0.6 deep at the centre, 0.3 where r2 is 0.125, and 0 at r2 =
                   // 0.25, so it meets the flat top without a step.
                   if (q[1] > 0.99 && r2 < 0.25) q[1] -= 0.6 * (1 - 4 * r2);
                   return q;
                 }),
       250},
      {"a disc twenty times as wide as it is thick",
       Icosphere(4,
                 [](const Point& p) {
                   return Point{p[0], p[1] * 0.05, p[2]};
                 }),
       250},
      // Three units thick: its rim's triangles lie on a line unless rounding minds them.
      {"a slab a hundred times as wide as it is thick",
       Icosphere(4,
                 [](const Point& p) {
                   return Point{p[0], p[1] * 0.01, p[2]};
                 }),
       250},
      // 162 dots on a sphere 10 units across: rounded to the nearest whole numbers, some of
      // its triangles would fall on a line.
      {"a small sphere of 320 triangles at size 10",
       Icosphere(2, [](const Point& p) { return p; }),
       162,
       {"--size", "10"},
       "simplifier: none"},
      {"a capsule with bumps",
       Icosphere(4,
                 [](const Point& p) {
                   const double b = 1 + 0.06 * std::sin(10 * p[1]) * std::cos(5 * std::atan2(p[2], p[0]));
                   // The tanh pushes the two halves apart by up to 1.5 each way, so the poles come
                   // to about 2.5 and -2.5, while the triangles near the equator stretch into the
                   // capsule's wall.
                   return Point{p[0] * b, p[1] + 1.5 * std::tanh(8 * p[1]), p[2] * b};
                 }),
       250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string obj = dir.path() + "/in.obj", k10 = dir.path() + "/out.k10";
    WriteText(obj, Obj(c.mesh));
    std::vector<std::string> args = {"import", obj, "-o", k10};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = RunK10(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.simplifier), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("The surface is closed: every edge lies between two polygons wound alike."),
              std::string::npos)
        << r.out;
    ASSERT_TRUE(LoadK10(k10));
    EXPECT_LE(NumOfDots, 300);
    EXPECT_LE(NumOfPolygons, 400);
    EXPECT_GE(NumOfDots, c.least_dots);
    // Measured on the loaded file rather than taken from the report, so the report's claim of a
    // closed surface is checked independently.
    const Surface s = SurfaceOfArrays();
    EXPECT_EQ(s.open, 0);
    EXPECT_EQ(s.more, 0);
    EXPECT_EQ(s.against, 0);
    EXPECT_GT(s.volume6, 0);  // wound outward
  }
}

// The closest point of triangle abc to p (Ericson, Real-Time Collision Detection, 5.1.5).
Point Closest(const Point& p, const Point& a, const Point& b, const Point& c) {
  auto sub = [](const Point& x, const Point& y) { return Point{x[0] - y[0], x[1] - y[1], x[2] - y[2]}; };
  auto dot = [](const Point& x, const Point& y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
  auto along = [](const Point& o, const Point& d, double t) {
    return Point{o[0] + t * d[0], o[1] + t * d[1], o[2] + t * d[2]};
  };
  // The tests below ask in turn whether p lies nearest to a corner, to an edge, or to the inside.
  // The values d1 to d6 are the dot products of ab and ac with the way to p from a, b and c.
  const Point ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const Point bp = sub(p, b);
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const double vc = d1 * d4 - d3 * d2;
  // Here d1 - d3 is the squared length of ab, so the quotient is how far along the edge p falls:
  // d1 = 2 and d3 = -2 give 0.5, the middle.
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return along(a, ab, d1 / (d1 - d3));
  const Point cp = sub(p, c);
  const double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return along(a, ac, d2 / (d2 - d6));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
    return along(b, sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6)));
  // What is left projects inside the triangle. Divided by their sum, va, vb and vc are the weights
  // of a, b and c.
  const double denom = 1 / (va + vb + vc);
  return along(along(a, ab, vb * denom), ac, vc * denom);
}

// The mean distance from the original mesh's points to the simplified surface.
double MeanDistance(const TriangleMesh& original, const TriangleMesh& simpler) {
  auto point = [](const TriangleMesh& m, unsigned i) {
    return Point{m.points[i][0], m.points[i][1], m.points[i][2]};
  };
  double sum = 0;
  for (unsigned i = 0; i < original.points.size(); i++) {
    const Point p = point(original, i);
    // Squared distances are compared and the root taken once per point. Were no triangles left,
    // this start value would make the mean enormous instead of a perfect zero.
    double least = 1e300;
    for (const Triangle& t : simpler.triangles) {
      const Point q = Closest(p, point(simpler, t.v[0]), point(simpler, t.v[1]), point(simpler, t.v[2]));
      least = std::min(least, (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                  (p[2] - q[2]) * (p[2] - q[2]));
    }
    sum += std::sqrt(least);
  }
  return sum / static_cast<double>(original.points.size());
}

TEST(K10FaithfulImport, PlacementNearestThePlanesBeatsKeepingOriginalPoints) {
  // A bumpy sphere of 5,120 triangles, radius about 100, brought down to 150 points.
  const Mesh bumpy = Icosphere(4, [](const Point& p) {
    // The product of sines stays within -1 and 1, so the radius stays between 80 and 120.
    const double f = 100 * (1 + 0.2 * std::sin(3 * p[0] + 1) * std::sin(4 * p[1]) * std::sin(2 * p[2] + 2));
    return Point{p[0] * f, p[1] * f, p[2] * f};
  });
  TriangleMesh mesh;
  for (const Point& p : bumpy.points)
    mesh.points.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
  for (const auto& t : bumpy.triangles)
    mesh.triangles.push_back({{unsigned(t[0]), unsigned(t[1]), unsigned(t[2])}, 1});
  double error[2];
  for (const bool optimal : {false, true}) {
    Collapse collapse = StartCollapse(mesh, optimal);
    // The triangle limit is the count the mesh starts with, so the 150 points are what drives the
    // collapse, alike in both runs.
    ASSERT_TRUE(CollapseTo(collapse, 150, collapse.triangles_left));
    EXPECT_EQ(collapse.points_left, 150);
    error[optimal] = MeanDistance(mesh, CollapsedMesh(collapse, false));
  }
  // The index is the bool: error[0] keeps original points, error[1] places new ones. Placement
  // must win by more than a fifth: against 1.0 it needs less than 0.8.
  EXPECT_LT(error[true], 0.8 * error[false]) << error[true] << " against " << error[false];
}

// Square tiles with gaps between them: every edge open, and no edge of any may collapse
// without the tile falling to a line, so the quadric collapse stops short.
std::string TilesObj(int side) {
  Mesh m;
  for (int i = 0; i < side; i++)
    for (int j = 0; j < side; j++) {
      // Taken before the four corners are added, so b to b + 3 are this tile's own and no tile
      // shares a point with another.
      const int b = static_cast<int>(m.points.size());
      m.points.insert(m.points.end(), {{i + 0.05, j + 0.05, 0},
                                       {i + 0.95, j + 0.05, 0},
                                       {i + 0.95, j + 0.95, 0},
                                       {i + 0.05, j + 0.95, 0}});
      m.triangles.push_back({b, b + 1, b + 2});
      m.triangles.push_back({b, b + 2, b + 3});
    }
  return Obj(m);
}

TEST(K10FaithfulImport, WhereTheCollapseStopsShortTheReportSaysWhatRanInstead) {
  ScratchDir dir("k10-stall");
  const std::string d = dir.path() + "/";
  // 30 x 30 tiles make 1,800 triangles; the 900 in the expected report is one triangle per tile,
  // still above the limit of 400.
  WriteText(d + "tiles.obj", TilesObj(30));
  WriteText(d + "line.obj", [] {
    std::string obj;
    for (int i = 0; i < 1002; i++) obj += "v " + std::to_string(i) + " 0 0\n";
    // Face i uses points i to i + 2, so the last, 1,000, ends at the last of the 1,002 points.
    for (int i = 1; i <= 1000; i++)
      obj += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    return obj;
  }());
  struct Case {
    const char* name;
    const char* file;
    int status;
    const char* says;  // on standard output (status 0) or standard error
  } cases[] = {
      {"900 tiles, every edge open", "tiles.obj", 0,
       "The quadric edge collapse stopped at 900 triangles, short of the limits: fell back on "
       "meshoptimizer."},
      {"1,000 triangles on a line", "line.obj", 1,
       "cannot be simplified to within 300 dots and 400 polygons: every face lies on a line or a point once "
       "rounded to whole numbers."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunK10({"import", d + c.file, "-o", d + "out.k10"});
    ASSERT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.says), std::string::npos) << r.out << r.err;
    // The share of the surface kept was never the reason.
    EXPECT_EQ(r.err.find("quarter of its surface"), std::string::npos) << r.err;
  }
}

TEST(K10FaithfulImport, SmallFlatAndDegenerateMeshesEndInASentence) {
  ScratchDir dir("k10-degenerate");
  const std::string d = dir.path() + "/";
  std::string flat, sliver, doubled;
  {
    Mesh grid;  // 50 x 40 squares in one plane
    for (int i = 0; i <= 50; i++)
      for (int j = 0; j <= 40; j++) grid.points.push_back({double(i), double(j), 0});
    for (int i = 0; i < 50; i++)
      for (int j = 0; j < 40; j++) {
        // Points are stored in columns of 41, so a + 41 is the point beside a in the next column.
        const int a = i * 41 + j, b = a + 41;
        grid.triangles.push_back({a, b, b + 1});
        grid.triangles.push_back({a, b + 1, a + 1});
      }
    flat = Obj(grid);
    Mesh strip;  // 2,000 triangles a thousandth of a unit wide
    for (int i = 0; i <= 1000; i++) strip.points.push_back({double(i), 0, 0});
    for (int i = 0; i <= 1000; i++) strip.points.push_back({double(i), 0.001, 0});
    for (int i = 0; i < 1000; i++) {
      // The second row starts at index 1001, so 1001 + i lies straight across from i. The strip is
      // a million times as long as it is wide, and rounding to whole numbers leaves it no width.
      strip.triangles.push_back({i, i + 1, 1002 + i});
      strip.triangles.push_back({i, 1002 + i, 1001 + i});
    }
    sliver = Obj(strip);
    Mesh twice = Icosphere(3, [](const Point& p) { return p; });  // every face there twice
    // A copy, because a vector may not insert a range of its own elements. Doubling puts four
    // faces on each edge, two running it each way.
    const auto once = twice.triangles;
    twice.triangles.insert(twice.triangles.end(), once.begin(), once.end());
    doubled = Obj(twice);
  }
  struct Case {
    const char* name;
    std::string obj;
    int status;
  } cases[] = {
      {"one triangle", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 0},
      {"a tetrahedron", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n", 0},
      {"a flat grid of 4,000 triangles", flat, 0},
      {"a strip of slivers", sliver, 1},
      {"a sphere with every face twice", doubled, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(d + "in.obj", c.obj);
    // Clears the previous case's output, so that the file checks below speak of this run alone.
    std::remove((d + "out.k10").c_str());
    const RunResult r = RunK10({"import", d + "in.obj", "-o", d + "out.k10"});
    ASSERT_EQ(r.status, c.status) << r.out << r.err;
    if (c.status != 0) {
      // One newline means one line of error, not a trail of them.
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_FALSE(FileExists(d + "out.k10"));
      continue;
    }
    // Matches the start of the verdict and not its end, since a single triangle or a flat grid is
    // open where the tetrahedron is closed.
    EXPECT_NE(r.out.find("The surface is"), std::string::npos) << r.out;
    ASSERT_TRUE(LoadK10(d + "out.k10"));
    EXPECT_LE(NumOfDots, 300);
    EXPECT_LE(NumOfPolygons, 400);
  }
}

}  // namespace
