// k10 import on a table of small meshes made here, each with the result it must give: a cube
// either way round, off its origin, pieces of very different sizes, tiles with every edge
// open, named colours, files the reader cannot parse.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "geometry/fixedl.h"
#include "state/state.h"
#include "tests/k10/k10_support.h"
#include "tests/scratch_dir.h"

namespace {

// Faces arrive counting points from 0 and are written counting from 1, as OBJ does, so {0, 2, 3,
// 1} becomes "f 1 3 4 2". The order of corners is kept, because it decides which way a face looks.
std::string Obj(const std::vector<std::array<double, 3>>& points,
                const std::vector<std::vector<int>>& faces) {
  std::ostringstream obj;
  for (const auto& p : points) obj << "v " << p[0] << " " << p[1] << " " << p[2] << "\n";
  for (const auto& f : faces) {
    obj << "f";
    for (int v : f) obj << " " << v + 1;
    obj << "\n";
  }
  return obj.str();
}

// A cube of six quads, wound outward unless inward, its corners moved by shift.
std::string CubeObj(bool inward, std::array<double, 3> shift = {0, 0, 0}) {
  std::vector<std::array<double, 3>> points;
  // The bits of i pick the corner: bit 0 sets x, bit 1 y and bit 2 z, so corner 5 is (1, -1, 1)
  // before the shift. The face lists below depend on this numbering.
  for (int i = 0; i < 8; i++)
    points.push_back({(i & 1 ? 1 : -1) + shift[0], (i & 2 ? 1 : -1) + shift[1], (i & 4 ? 1 : -1) + shift[2]});
  std::vector<std::vector<int>> faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  if (inward)
    for (auto& f : faces) std::reverse(f.begin(), f.end());
  return Obj(points, faces);
}

// A sphere of radius 10 and 400 small triangles apart beside it.
std::string SpecksObj() {
  std::vector<std::array<double, 3>> points;
  std::vector<std::vector<int>> faces;
  // These give 2 + 20 * 20 = 402 dots and 2 * 20 * 20 = 800 triangles. With the specks that makes
  // 1602 and 1200, which the case table looks for word for word, so a change here must be carried
  // there.
  const int slices = 20, stacks = 21;
  points.push_back({0, 10, 0});
  for (int i = 1; i < stacks; i++)
    for (int j = 0; j < slices; j++) {
      const double t = M_PI * i / stacks, p = 2 * M_PI * j / slices;
      points.push_back({10 * std::sin(t) * std::cos(p), 10 * std::cos(t), -10 * std::sin(t) * std::sin(p)});
    }
  points.push_back({0, -10, 0});
  // Index 0 is the top pole, hence the 1 in front. j wraps, so ring(1, 20) is ring(1, 0) and the
  // last slice closes on the first.
  auto ring = [&](int i, int j) { return 1 + (i - 1) * slices + j % slices; };
  const int bottom = 1 + (stacks - 1) * slices;
  for (int j = 0; j < slices; j++) faces.push_back({0, ring(1, j), ring(1, j + 1)});
  for (int i = 1; i + 1 < stacks; i++)
    for (int j = 0; j < slices; j++) {
      faces.push_back({ring(i, j), ring(i + 1, j), ring(i + 1, j + 1)});
      faces.push_back({ring(i, j), ring(i + 1, j + 1), ring(i, j + 1)});
    }
  for (int j = 0; j < slices; j++) faces.push_back({ring(stacks - 1, j), bottom, ring(stacks - 1, j + 1)});
  for (int k = 0; k < 400; k++) {
    // Taken before the insert, so b is the index of the speck's first dot: 402 for the first
    // speck, 1599 for the last.
    const int b = static_cast<int>(points.size());
    const int row = k / 20, column = k % 20;
    // The specks start at x = 12, clear of the sphere, which ends at 10. Their legs are 0.1 and
    // their spacing 0.5, so no two touch.
    const double x = 12 + column * 0.5, y = row * 0.5;
    points.insert(points.end(), {{x, y, 0}, {x + 0.1, y, 0}, {x, y + 0.1, 0}});
    faces.push_back({b, b + 1, b + 2});
  }
  return Obj(points, faces);
}

// A cube's sides as 600 square tiles with gaps between: every edge is open.
std::string TilesObj() {
  std::vector<std::array<double, 3>> points;
  std::vector<std::vector<int>> faces;
  for (int axis = 0; axis < 3; axis++)
    for (int sign : {-1, 1})
      for (int i = 0; i < 10; i++)
        for (int j = 0; j < 10; j++) {
          // Grid units 0 to 10 become -1 to 1 on the two axes that follow this one in cyclic
          // order, which keeps u, w and the side's axis right-handed whichever axis it is.
          auto at = [&](double u, double w) {
            std::array<double, 3> p{};
            p[axis] = sign;
            p[(axis + 1) % 3] = -1 + u / 5;
            p[(axis + 2) % 3] = -1 + w / 5;
            return p;
          };
          // A tile stays 0.05 of a cell inside its borders: the first spans -0.99 to -0.81 and the
          // next starts at -0.79, a gap of 0.02.
          std::vector<std::array<double, 3>> q = {at(i + .05, j + .05), at(i + .95, j + .05),
                                                  at(i + .95, j + .95), at(i + .05, j + .95)};
          // The corners run counter-clockwise seen from the positive end of the axis, so the sides
          // at -1 are turned to face outward.
          if (sign < 0) std::reverse(q.begin(), q.end());
          const int b = static_cast<int>(points.size());
          points.insert(points.end(), q.begin(), q.end());
          // The two triangles share the diagonal from b to b + 2. Tiles share no dots with one
          // another, so the outline of each stays open.
          faces.push_back({b, b + 1, b + 2});
          faces.push_back({b, b + 2, b + 3});
        }
  return Obj(points, faces);
}

struct Bounds {
  int low[3], high[3];
};
Bounds BoundsOfArrays() {
  // Low starts far above and high far below the model's range, so the first dot replaces both.
  // With no dots, low stays above high.
  Bounds b{{1 << 20, 1 << 20, 1 << 20}, {-(1 << 20), -(1 << 20), -(1 << 20)}};
  for (int i = 0; i < NumOfDots; i++) {
    const int c[3] = {IntPart(DotObject[i].ox), IntPart(DotObject[i].oy), IntPart(DotObject[i].oz)};
    for (int a = 0; a < 3; a++) {
      b.low[a] = std::min(b.low[a], c[a]);
      b.high[a] = std::max(b.high[a], c[a]);
    }
  }
  return b;
}

// Rows run through one loop: write the mesh, import it, check the exit status and the messages,
// then load the result and measure it. In the off-origin row the file's centre (100, 0, -50) lies
// at X -100, Y -50 in KOB's axes, so the move reported is +100, +50.
TEST(K10ImportCases, EachMeshGivesItsResult) {
  ScratchDir dir("k10-import-cases");
  const std::string d = dir.path() + "/";
  struct Case {
    const char* name;
    const char* file;
    std::string content;
    std::vector<std::string> options;
    int status;
    std::vector<std::string> says;  // each on standard output (status 0) or standard error
    int polygons;                   // -1: any within the limits
    int centred;  // 1: the bounds run from -150 to 150 on the longest axis; 0: not; -1: either
  } cases[] = {
      {"a cube wound outward", "out.obj", CubeObj(false), {}, 0, {"Joined 12 triangles into 6 convex"}, 6, 1},
      {"the cube wound inward",
       "in.obj",
       CubeObj(true),
       {},
       0,
       {"Turned every face over", "Joined 12 triangles into 6 convex"},
       6,
       1},
      // File x is KOB's -X, file z its Y.
      {"a cube off its origin",
       "off.obj",
       CubeObj(false, {100, 0, -50}),
       {},
       0,
       {"Centred on the origin: moved by X +100, Y +50, Z +0 (the file's units)."},
       6,
       1},
      {"the same kept at its origin",
       "kept.obj",
       CubeObj(false, {0.5, 0, 0}),
       {"--keep-origin"},
       0,
       {"Kept the file's origin."},
       6,
       0},
      {"a sphere with 400 specks beside it",
       "specks.obj",
       SpecksObj(),
       {},
       0,
       {"Read ", "1602 dots, 1200 triangles", "Simplified to ", "In all: 1602 -> "},
       -1,
       -1},
      {"tiles with every edge open",
       "tiles.obj",
       TilesObj(),
       {},
       0,
       {"Used the coarse simplifier: error ", "simplifier: meshoptimizer's coarse simplifier"},
       -1,
       1},
      {"a PLY with a word for a number",
       "word.ply",
       "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
       "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 #red\n3 0 1 "
       "2\n",
       {},
       2,
       {"word.ply: cannot read it: the file is not a readable PLY (line 12).\n"},
       0,
       0},
      {"an OBJ whose material has a word for a number",
       "mat.obj",
       "mtllib mat.mtl\nusemtl a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
       {},
       2,
       {"mat.obj: cannot read it: the file is not a readable OBJ.\n"},
       0,
       0},
  };
  // Only mat.obj names this library. It must be there before the loop, since that row is about a
  // bad number in the material and not about a missing file.
  WriteText(d + "mat.mtl", "newmtl a\nKd #red 0 0\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(d + c.file, c.content);
    std::vector<std::string> args = {"import", d + c.file, "-o", d + "out.k10"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The rows share one output name. Without this, a refused row would find the file of an
    // earlier row and fail, and a run that wrote nothing could pass on old data.
    std::remove((d + "out.k10").c_str());
    const RunResult r = RunK10(args);
    ASSERT_EQ(r.status, c.status) << r.out << r.err;
    for (const std::string& s : c.says)
      EXPECT_NE((c.status == 0 ? r.out : r.err).find(s), std::string::npos) << r.out << r.err;
    // The reader's own words never come through.
    EXPECT_EQ(r.err.find("Cannot parse"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("#red"), std::string::npos) << r.err;
    // A refused row ends here, so its polygons and centred values are not looked at.
    if (c.status != 0) {
      EXPECT_FALSE(FileExists(d + "out.k10"));
      continue;
    }
    ASSERT_TRUE(LoadK10(d + "out.k10"));
    EXPECT_LE(NumOfDots, 300);
    EXPECT_LE(NumOfPolygons, 400);
    // An exact count is given just for the cubes, so this branch also asks for four corners on
    // each polygon. A new row with an exact count must consist of quads or use -1.
    if (c.polygons >= 0) {
      ASSERT_EQ(NumOfPolygons, c.polygons);
      for (int i = 0; i < NumOfPolygons; i++) EXPECT_EQ(Polygon[i].NumOfVertices, 4);
    }
    const Bounds b = BoundsOfArrays();
    // On a tie the lower axis stays chosen. The cube kept at its origin needs that: its sides are
    // equal, and its shift of 0.5 lies on axis 0, while the other two axes would look centred.
    int longest = 0;
    for (int a = 1; a < 3; a++)
      if (b.high[a] - b.low[a] > b.high[longest] - b.low[longest]) longest = a;
    if (c.centred >= 0) {
      EXPECT_EQ(b.low[longest] == -150 && b.high[longest] == 150, c.centred == 1)
          << b.low[longest] << " " << b.high[longest];
    }
  }
}

// Named colours as materials, each with the ramp a reading of render/palette.cpp gives it:
// 1 grey 59..32, 2 red, 3 green, 4 yellow, 5 cyan, 6 slate blue, 7 purple, 8 brown, 9 dark
// grey 26..8, 10 peach, 11 grey 38..8, 12 blue, 13 orange, 14 pink, 15 white 63..50.
TEST(K10ImportCases, NamedColoursGoToTheirRamps) {
  ScratchDir dir("k10-named-colours");
  const struct {
    const char* name;
    int r, g, b;
    int ramp;
  } colours[] = {
      {"red", 255, 0, 0, 2},       {"green", 0, 128, 0, 3},      {"lime", 0, 255, 0, 3},
      {"blue", 0, 0, 255, 12},     {"yellow", 255, 255, 0, 4},   {"white", 255, 255, 255, 15},
      {"grey", 128, 128, 128, 11}, {"silver", 192, 192, 192, 1}, {"black", 0, 0, 0, 9},
      {"orange", 255, 165, 0, 13}, {"brown", 150, 75, 0, 8},     {"purple", 128, 0, 128, 7},
      {"cyan", 0, 255, 255, 5},    {"pink", 255, 192, 203, 14},
  };
  std::string mtl, obj = "mtllib named.mtl\n";
  int n = 0;
  for (const auto& c : colours) {
    // Kd takes channels from 0 to 1, so orange's 165 is written as 0.647059.
    mtl += "newmtl " + std::string(c.name) + "\nKd " + std::to_string(c.r / 255.0) + " " +
           std::to_string(c.g / 255.0) + " " + std::to_string(c.b / 255.0) + "\n";
    // Triangle n spans x from 3n to 3n + 1, which leaves a gap of 2 before the next, so no dots or
    // edges are shared that could be merged or joined.
    const std::string x = std::to_string(3 * n), x1 = std::to_string(3 * n + 1);
    obj += "usemtl " + std::string(c.name) + "\nv " + x + " 0 0\nv " + x1 + " 0 0\nv " + x + " 1 0\n";
    obj += "f " + std::to_string(3 * n + 1) + " " + std::to_string(3 * n + 2) + " " +
           std::to_string(3 * n + 3) + "\n";
    n++;
  }
  WriteText(dir.path() + "/named.mtl", mtl);
  WriteText(dir.path() + "/named.obj", obj);
  const RunResult r = RunK10({"import", dir.path() + "/named.obj", "-o", dir.path() + "/out.k10"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Colours: ramp "), std::string::npos) << r.out;
  ASSERT_TRUE(LoadK10(dir.path() + "/out.k10"));
  ASSERT_EQ(NumOfPolygons, n);
  // Row i made triangle i, so this comparison also needs the import to keep the order of the
  // faces.
  for (int i = 0; i < n; i++) EXPECT_EQ(Polygon[i].color, colours[i].ramp) << colours[i].name;
}

}  // namespace
