// k10 import on meshes made here: a dense sphere brought within the limits, colours to
// ramps, winding for KOB's back-face test, and what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "geometry/fixedl.h"
#include "geometry/lighting.h"
#include "state/state.h"
#include "tests/k10/k10_support.h"
#include "tests/scratch_dir.h"

namespace {

// A unit sphere of slices x (stacks - 1) x 2 triangles, counter-clockwise seen from outside.
std::string SphereObj(int slices, int stacks) {
  std::ostringstream obj;
  obj << "v 0 1 0\n";
  for (int i = 1; i < stacks; i++)
    for (int j = 0; j < slices; j++) {
      const double theta = M_PI * i / stacks, phi = 2 * M_PI * j / slices;
      // The minus on z makes j run counter-clockwise seen from above, which is what lets the faces
      // below list ring j before ring j + 1 and still look outward.
      obj << "v " << std::sin(theta) * std::cos(phi) << " " << std::cos(theta) << " "
          << -std::sin(theta) * std::sin(phi) << "\n";
    }
  obj << "v 0 -1 0\n";
  // Dot 1 is the top pole, so the first ring starts at 2. The modulo brings j = slices back to the
  // ring's first dot, which closes the seam.
  auto ring = [&](int i, int j) { return 2 + (i - 1) * slices + j % slices; };  // OBJ counts from 1
  const int bottom = 2 + (stacks - 1) * slices;
  for (int j = 0; j < slices; j++) obj << "f 1 " << ring(1, j) << " " << ring(1, j + 1) << "\n";
  // Each pair of neighbouring rings gives a band of quads, cut in two along the same diagonal. The
  // bands stop before the last ring, which is joined to the bottom pole afterwards.
  for (int i = 1; i + 1 < stacks; i++)
    for (int j = 0; j < slices; j++) {
      obj << "f " << ring(i, j) << " " << ring(i + 1, j) << " " << ring(i + 1, j + 1) << "\n";
      obj << "f " << ring(i, j) << " " << ring(i + 1, j + 1) << " " << ring(i, j + 1) << "\n";
    }
  for (int j = 0; j < slices; j++)
    obj << "f " << ring(stacks - 1, j) << " " << bottom << " " << ring(stacks - 1, j + 1) << "\n";
  return obj.str();
}

// Every edge of every polygon is met by exactly one edge running the other way.
bool Closed() {
  // Counts directed edges by dot index. A neighbour wound the same way gives an edge a count of 2,
  // and a hole leaves an edge without its reverse. Two dots at the same place with different
  // indices count as a gap. With no polygons the answer is true.
  std::map<std::pair<int, int>, int> edges;
  for (int i = 0; i < NumOfPolygons; i++)
    for (int v = 0; v < Polygon[i].NumOfVertices; v++)
      edges[{Polygon[i].vertex[v], Polygon[i].vertex[(v + 1) % Polygon[i].NumOfVertices]}]++;
  for (const auto& [edge, count] : edges) {
    const auto back = edges.find({edge.second, edge.first});
    if (count != 1 || back == edges.end() || back->second != 1) return false;
  }
  return true;
}

// Polygons whose normal, as KOB computes it, points away from the origin.
int PolygonsFacingOut() {
  // The loop reads normals, so they are worked out first, from the model now in the arrays.
  CalculateNormals();
  int out = 0;
  for (int i = 0; i < NumOfPolygons; i++) {
    // This is the sum of the corners and not their mean, since only the sign of the dot product
    // matters. For a cube side at x = 150 the sum is 600, and a normal along +x gives a positive
    // result. The test suits convex models around the origin, such as the sphere and the cube
    // here.
    double centre[3] = {0, 0, 0};
    for (int v = 0; v < Polygon[i].NumOfVertices; v++) {
      const DotTYPE& d = DotObject[Polygon[i].vertex[v]];
      centre[0] += IntPart(d.ox);
      centre[1] += IntPart(d.oy);
      centre[2] += IntPart(d.oz);
    }
    const double along =
        centre[0] * Polygon[i].normalox + centre[1] * Polygon[i].normaloy + centre[2] * Polygon[i].normaloz;
    if (along > 0) out++;
  }
  return out;
}

// Measures the widest of the three axes in whole units. With no dots high - low is -2097152, and
// the maximum with 0 turns that into 0.
int LargestExtent() {
  int extent = 0;
  for (int a = 0; a < 3; a++) {
    int low = 1 << 20, high = -(1 << 20);
    for (int i = 0; i < NumOfDots; i++) {
      const Fixedpoint c[3] = {DotObject[i].ox, DotObject[i].oy, DotObject[i].oz};
      low = std::min(low, IntPart(c[a]));
      high = std::max(high, IntPart(c[a]));
    }
    extent = std::max(extent, high - low);
  }
  return extent;
}

TEST(K10Import, DenseSphereFitsTheLimitsClosedAndWoundOutward) {
  ScratchDir dir("k10-sphere");
  const std::string obj = dir.path() + "/sphere.obj", k10 = dir.path() + "/sphere.k10";
  // 100 slices and 101 stacks make 2 + 100 * 100 = 10002 dots and 2 * 100 * 100 = 20000 triangles,
  // the figures looked for in the output below.
  WriteText(obj, SphereObj(100, 101));
  const RunResult r = RunK10({"import", obj, "-o", k10});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("10002 dots, 20000 triangles"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Simplified to "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("error "), std::string::npos) << r.out;
  ASSERT_TRUE(LoadK10(k10));
  EXPECT_LE(NumOfDots, 300);
  EXPECT_LE(NumOfPolygons, 400);
  EXPECT_GE(NumOfPolygons, 300);  // the simplifier was asked for the limit, not far below
  EXPECT_TRUE(Closed());
  EXPECT_EQ(PolygonsFacingOut(), NumOfPolygons);
  // A range and not an exact 300, as the model left after simplifying has far fewer dots than the
  // sphere that was read.
  EXPECT_GE(LargestExtent(), 290);
  EXPECT_LE(LargestExtent(), 300);
}

TEST(K10Import, WindingIsMadeOutwardAndCoplanarTrianglesJoinWhenNeeded) {
  ScratchDir dir("k10-cube");
  // A cube of 12 triangles wound outward, and the same wound inward; --max-polygons 6 makes
  // the triangles of each side join.
  const char* const corners =
      "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n";
  // The numbers count the corners above from 1, so they go into the file as they are. Each pair of
  // triangles makes up one side.
  const int triangles[12][3] = {{1, 3, 2}, {1, 4, 3}, {5, 6, 7}, {5, 7, 8}, {1, 2, 6}, {1, 6, 5},
                                {4, 7, 3}, {4, 8, 7}, {1, 5, 8}, {1, 8, 4}, {2, 3, 7}, {2, 7, 6}};
  for (const bool inward : {false, true}) {
    SCOPED_TRACE(inward ? "inward" : "outward");
    std::string obj = corners;
    // Swapping the second and third corners turns a triangle over: {1, 3, 2} is written as 1 2 3
    // in the inward round.
    for (const auto& t : triangles)
      obj += "f " + std::to_string(t[0]) + " " + std::to_string(inward ? t[2] : t[1]) + " " +
             std::to_string(inward ? t[1] : t[2]) + "\n";
    const std::string obj_path = dir.path() + "/cube.obj", k10 = dir.path() + "/cube.k10";
    WriteText(obj_path, obj);
    const RunResult r = RunK10({"import", obj_path, "-o", k10, "--max-polygons", "6"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Compared with inward itself, so the message must appear for the inward cube and must be
    // absent for the outward one. After this line both rounds must give the same model.
    EXPECT_EQ(r.out.find("Turned every face over") != std::string::npos, inward) << r.out;
    ASSERT_TRUE(LoadK10(k10));
    EXPECT_EQ(NumOfDots, 8);
    ASSERT_EQ(NumOfPolygons, 6);
    for (int i = 0; i < NumOfPolygons; i++) EXPECT_EQ(Polygon[i].NumOfVertices, 4);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(PolygonsFacingOut(), 6);
    // The cube is 2 wide in the file and 300 wide once imported, centred on the origin, so each
    // coordinate is 150 or -150.
    for (int i = 0; i < NumOfDots; i++)
      for (Fixedpoint c : {DotObject[i].ox, DotObject[i].oy, DotObject[i].oz})
        EXPECT_EQ(std::abs(IntPart(c)), 150);
  }
}

// The brightest shade of ramps 1..15 in the editor's palette, in VGA levels 0..63.
constexpr int kRampLevels[15][3] = {
    {59, 59, 59}, {58, 17, 17}, {23, 51, 23}, {62, 62, 35}, {31, 50, 50},
    {27, 27, 45}, {48, 28, 48}, {47, 30, 18}, {26, 26, 26}, {63, 50, 42},
    {38, 38, 38}, {33, 33, 63}, {58, 48, 17}, {63, 43, 43}, {63, 63, 63},
};

// The brightest shade of a ramp as 0..1, the way a material or a vertex colour gives it.
std::string RampRgb(int ramp, double nudge) {
  // Ramp counts from 1, hence the index ramp - 1. The nudge moves the three channels alike and the
  // clamp keeps them within 0 to 1: ramp 3 with -0.03 starts with 23 / 63 - 0.03 = 0.335079.
  std::ostringstream s;
  for (int c = 0; c < 3; c++)
    s << (c ? " " : "") << std::clamp(kRampLevels[ramp - 1][c] / 63.0 + nudge, 0.0, 1.0);
  return s.str();
}

TEST(K10Import, MaterialAndVertexColoursGoToTheNearestRamps) {
  ScratchDir dir("k10-colours");
  // Triangle i is coloured after ramps[i], and the checks below expect polygon i to come back with
  // that ramp.
  const int ramps[] = {3, 7, 13, 1};
  // Four triangles apart, each with its material (OBJ) or its vertex colours (PLY).
  std::string mtl, obj = "mtllib colours.mtl\n", ply_vertices, ply_faces;
  for (int i = 0; i < 4; i++) {
    // Even triangles are made a little darker and odd ones a little lighter than the ramp's shade,
    // so an exact match is not enough: the nearest ramp has to be found.
    mtl += "newmtl m" + std::to_string(i) + "\nKd " + RampRgb(ramps[i], i % 2 ? 0.03 : -0.03) + "\n";
    const std::string x = std::to_string(3 * i);
    const std::string corners[3] = {x + " 0 0", std::to_string(3 * i + 1) + " 0 0", x + " 1 0"};
    obj += "usemtl m" + std::to_string(i) + "\n";
    for (const std::string& c : corners) obj += "v " + c + "\n";
    obj += "f " + std::to_string(3 * i + 1) + " " + std::to_string(3 * i + 2) + " " +
           std::to_string(3 * i + 3) + "\n";
    // The text is read back into numbers because the PLY holds whole levels from 0 to 255. Ramp 3
    // with a nudge of 0.02 becomes 98 212 98.
    std::istringstream rgb(RampRgb(ramps[i], 0.02));
    double r, g, b;
    rgb >> r >> g >> b;
    // The three corners get the same colour, so there is no doubt about the colour of the face.
    for (const std::string& c : corners)
      ply_vertices += c + " " + std::to_string(std::lround(r * 255)) + " " +
                      std::to_string(std::lround(g * 255)) + " " + std::to_string(std::lround(b * 255)) +
                      "\n";
    // PLY counts dots from 0 and OBJ from 1: triangle 1 is "3 3 4 5" here and "f 4 5 6" above.
    ply_faces += "3 " + std::to_string(3 * i) + " " + std::to_string(3 * i + 1) + " " +
                 std::to_string(3 * i + 2) + "\n";
  }
  WriteText(dir.path() + "/colours.mtl", mtl);
  WriteText(dir.path() + "/colours.obj", obj);
  // The header's 12 dots and 4 faces are written out by hand and must follow the number of
  // triangles made in the loop.
  WriteText(dir.path() + "/colours.ply",
            "ply\nformat ascii 1.0\nelement vertex 12\nproperty float x\nproperty float y\nproperty float z\n"
            "property uchar red\nproperty uchar green\nproperty uchar blue\nelement face 4\n"
            "property list uchar int vertex_indices\nend_header\n" +
                ply_vertices + ply_faces);
  WriteText(dir.path() + "/plain.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");

  for (const char* name : {"colours.obj", "colours.ply"}) {
    SCOPED_TRACE(name);
    const RunResult r = RunK10({"import", dir.path() + "/" + name, "-o", dir.path() + "/out.k10"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(LoadK10(dir.path() + "/out.k10"));
    ASSERT_EQ(NumOfPolygons, 4);
    for (int i = 0; i < 4; i++) EXPECT_EQ(Polygon[i].color, ramps[i]) << "triangle " << i;
  }
  // No colour at all: the grey ramp, 1 (59 down to 32, red = green = blue); ramp 2 is red.
  ASSERT_EQ(RunK10({"import", dir.path() + "/plain.obj", "-o", dir.path() + "/out.k10"}).status, 0);
  ASSERT_TRUE(LoadK10(dir.path() + "/out.k10"));
  EXPECT_EQ(Polygon[0].color, 1);
}

TEST(K10Import, RefusesWithOneSentenceAndWritesNothing) {
  ScratchDir dir("k10-refusals");
  const std::string d = dir.path() + "/";
  WriteText(d + "junk.xyz", "\x01\x02\x03 not a mesh at all \xff\xfe");
  WriteText(d + "points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n");
  // Three separate dots at one place: the file can be read, but its face has no size, hence status
  // 1 and not 2.
  WriteText(d + "point.obj", "v 1 1 1\nv 1 1 1\nv 1 1 1\nf 1 2 3\n");
  // 2 + 40 * 40 = 1602 dots and 3200 triangles. The rows that use it differ only in the option
  // they add.
  WriteText(d + "sphere.obj", SphereObj(40, 41));
  std::string pieces;  // 500 triangles apart: 1500 dots that cannot merge
  for (int i = 0; i < 500; i++) {
    // The pieces stand in a grid of 25 by 20, 3 apart. The ".5" is joined on as text, so y = 3
    // gives a corner at 3.5 and the triangle is 0.5 high.
    const std::string x = std::to_string(3 * (i % 25)), y = std::to_string(3 * (i / 25));
    pieces += "v " + x + " " + y + " 0\nv " + x + " " + y + " 1\nv " + x + " " + y + ".5 1\n";
    pieces += "f " + std::to_string(3 * i + 1) + " " + std::to_string(3 * i + 2) + " " +
              std::to_string(3 * i + 3) + "\n";
  }
  WriteText(d + "pieces.obj", pieces);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* says;
    int status;  // 2: the file cannot be opened or read, or the command line is off; 1: it cannot be brought
                 // in
  } cases[] = {
      {"missing file", {d + "none.obj"}, "cannot open it", 2},
      {"unknown format", {d + "junk.xyz"}, "cannot read it", 2},
      {"no faces", {d + "points.obj"}, "k10: ", 2},
      {"faces on one point", {d + "point.obj"}, "one point", 1},
      {"cannot come down to 3 dots",
       {d + "sphere.obj", "--max-dots", "3"},
       "cannot be simplified to within 3 dots",
       1},
      {"pieces that cannot merge", {d + "pieces.obj"}, "keeping a quarter of its surface", 1},
      {"size out of range", {d + "sphere.obj", "--size", "0"}, "--size", 2},
      {"too many dots asked for", {d + "sphere.obj", "--max-dots", "301"}, "--max-dots", 2},
      {"time limit out of range", {d + "sphere.obj", "--time-limit", "0"}, "--time-limit", 2},
      {"memory limit out of range", {d + "sphere.obj", "--memory-limit", "1"}, "--memory-limit", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"import"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-o", d + "out.k10"});
    const RunResult r = RunK10(args);
    // These checks let the loop go on after a failure, so one bad row does not hide the others.
    EXPECT_EQ(r.status, c.status);
    // One line break in the whole output, found at its end by the check after next, means exactly
    // one line was printed.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // Searching backwards from position 0 can match only at the start, so this asks that the text
    // begin with the prefix.
    EXPECT_EQ(r.err.rfind("k10: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - 2), ".\n") << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // Nothing deletes the output between rows, because no row may write it. If one did, the rows
    // after it would fail here too.
    EXPECT_FALSE(FileExists(d + "out.k10"));
  }
}

}  // namespace
