// k10 export's files read as text against the formats' own rules: every colour's polygons
// over one list of vertices (the 10-dot house is 10 vertices), colours where the format keeps
// them, and the size --scale and --unit give.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/k10/k10_support.h"
#include "tests/scratch_dir.h"

namespace {

// A file that can't be opened gives an empty text, so a missing export shows up as failed counts
// in the tests.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A newline at the end of the text adds no empty last line, which the exact line count of the PLY
// test relies on.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// rfind with position 0 can match only at the start of the line. Callers pass the space after the
// keyword too, so "v " doesn't count a line that begins with "vn".
int LinesStartingWith(const std::string& text, const std::string& start) {
  int n = 0;
  for (const std::string& line : Lines(text)) n += line.rfind(start, 0) == 0;
  return n;
}

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The house: 10 dots; ramp 2 on 2 quads, ramp 8 on 1 quad, ramp 10 on 2 pentagons and 2 quads.
// Its ramps' brightest shades, 8-bit, as the palette's 6-bit levels v give (v << 2) | (v >> 4).
const std::map<int, std::string> kHouseColours = {{2, "235 69 69"}, {8, "190 121 73"}, {10, "255 203 170"}};

// Runs the export of the sample house into the test's directory, with the extra options after the
// output path, and returns that path. A failed run is recorded but doesn't end the test, so the
// caller's own checks still follow.
std::string ExportHouse(const ScratchDir& dir, const std::string& name,
                        std::vector<std::string> options = {}) {
  const std::string out = dir.path() + "/" + name;
  std::vector<std::string> args = {"export", SampleObject("house.k10"), "-o", out};
  args.insert(args.end(), options.begin(), options.end());
  const RunResult r = RunK10(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  return out;
}

// Three usemtl lines for seven faces mean that the faces are grouped by colour: 2 of ramp 2, 1 of
// ramp 8 and 4 of ramp 10.
TEST(K10ExportShared, ObjHasOneVertexListAndAMaterialPerColour) {
  ScratchDir dir("k10-shared-obj");
  const std::string obj = ReadText(ExportHouse(dir, "house.obj"));
  EXPECT_EQ(LinesStartingWith(obj, "v "), 10);
  EXPECT_EQ(LinesStartingWith(obj, "usemtl "), 3);
  EXPECT_EQ(LinesStartingWith(obj, "f "), 7);
  EXPECT_EQ(LinesStartingWith(obj, "mtllib house.mtl"), 1);
  // Every face names vertices of that one list, 1..10, and together they use all ten.
  std::vector<bool> used(11, false);
  for (const std::string& line : Lines(obj)) {
    if (line.rfind("f ", 0) != 0) continue;
    // Skips "f " and reads bare vertex numbers. They count from 1 in an OBJ, so slot 0 of the used
    // list stays idle, and the range is asserted before the number serves as an index.
    std::istringstream in(line.substr(2));
    for (int v; in >> v;) {
      ASSERT_GE(v, 1);
      ASSERT_LE(v, 10);
      used[v] = true;
    }
  }
  for (int v = 1; v <= 10; v++) EXPECT_TRUE(used[v]) << v;
  // The colours in the MTL, 0..1 of the 8-bit levels.
  const std::vector<std::string> mtl = Lines(ReadText(dir.path() + "/house.mtl"));
  std::map<std::string, std::vector<double>> kd;
  // A Kd line belongs to the newmtl line last seen above it, so the name is carried from line to
  // line.
  std::string material;
  for (const std::string& line : mtl) {
    if (line.rfind("newmtl ", 0) == 0) material = line.substr(7);
    if (line.rfind("Kd ", 0) == 0) {
      std::istringstream in(line.substr(3));
      double r, g, b;
      in >> r >> g >> b;
      kd[material] = {r, g, b};
    }
  }
  ASSERT_EQ(kd.size(), 3u);
  // Ramp 2 is looked up as material "ramp2", and its "235 69 69" must read about 0.921569 0.270588
  // 0.270588. The tolerance asks for some six decimals in the file.
  for (const auto& [ramp, colour] : kHouseColours) {
    std::istringstream in(colour);
    double level;
    for (int k = 0; in >> level; k++) EXPECT_NEAR(kd["ramp" + std::to_string(ramp)][k], level / 255, 1e-6);
  }
}

TEST(K10ExportShared, PlyHasTenVerticesAndEachFaceItsColour) {
  ScratchDir dir("k10-shared-ply");
  const std::string ply = ReadText(ExportHouse(dir, "house.ply"));
  const std::vector<std::string> lines = Lines(ply);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "ply");
  EXPECT_EQ(lines[1], "format ascii 1.0");
  EXPECT_EQ(LinesStartingWith(ply, "element vertex 10"), 1);
  EXPECT_EQ(LinesStartingWith(ply, "element face 7"), 1);
  size_t body = 0;
  while (body < lines.size() && lines[body] != "end_header") body++;
  // The header up to and including end_header takes body + 1 lines, then come 10 vertices and 7
  // faces, one a line. Without an end_header, body equals the number of lines and this fails
  // before a face is read.
  ASSERT_EQ(lines.size(), body + 1 + 10 + 7);
  std::map<std::string, int> faces_of_colour;
  // The first vertex is on line body + 1, so the first face is ten lines further, on body + 11.
  for (size_t f = body + 11; f < lines.size(); f++) {
    std::istringstream in(lines[f]);
    // A face line holds its vertex count, that many indices from 0 to 9, and then the three colour
    // levels. The indices have to be read off first to reach the colour.
    int n;
    in >> n;
    for (int k = 0; k < n; k++) {
      int v;
      in >> v;
      EXPECT_GE(v, 0);
      EXPECT_LT(v, 10);
    }
    int r, g, b;
    ASSERT_TRUE(in >> r >> g >> b) << lines[f];
    faces_of_colour[std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b)]++;
  }
  const std::map<std::string, int> expected = {
      {kHouseColours.at(2), 2}, {kHouseColours.at(8), 1}, {kHouseColours.at(10), 4}};
  EXPECT_EQ(faces_of_colour, expected);
}

TEST(K10ExportShared, ColladaHasOneSourceAndAPolylistPerMaterial) {
  ScratchDir dir("k10-shared-dae");
  const std::string dae = ReadText(ExportHouse(dir, "house.dae"));
  EXPECT_EQ(Occurrences(dae, "<geometry "), 1);
  EXPECT_EQ(Occurrences(dae, "<float_array "), 1);
  // The count is of numbers, not vertices: 10 vertices of 3 coordinates make 30.
  EXPECT_EQ(Occurrences(dae, "<float_array id=\"kob-positions-array\" count=\"30\">"), 1);
  EXPECT_EQ(Occurrences(dae, "<polylist "), 3);
  // Each of the three polylists, one a colour, must refer to the same vertices instead of a copy
  // of its own.
  EXPECT_EQ(Occurrences(dae, "<input semantic=\"VERTEX\" source=\"#kob-vertices\""), 3);
  EXPECT_EQ(Occurrences(dae, "<unit name=\"meter\" meter=\"1\"/>"), 1);
  EXPECT_EQ(Occurrences(dae, "<up_axis>Y_UP</up_axis>"), 1);
}

// The largest X of the vertices of an OBJ or the COLLADA source: the house's is 120.
double LargestX(const std::string& path) {
  const std::string text = ReadText(path);
  std::vector<double> xs;
  if (path.ends_with(".obj")) {
    for (const std::string& line : Lines(text))
      if (line.rfind("v ", 0) == 0) xs.push_back(std::stod(line.substr(2)));
  } else {
    // Steps over the attributes of the opening tag to the character after its '>', so the count
    // and the id aren't read as coordinates.
    const size_t start = text.find('>', text.find("<float_array ")) + 1;
    std::istringstream in(text.substr(start, text.find("</float_array>") - start));
    for (double x, y, z; in >> x >> y >> z;) xs.push_back(x);
  }
  // Starting from the first X rather than 0 keeps the result right when all are negative. With no
  // vertices it is 0, which matches none of the sizes expected here.
  double largest = xs.empty() ? 0 : xs[0];
  for (double x : xs) largest = std::max(largest, x);
  return largest;
}

// Only --scale changes the coordinates: 120 stays 120 with --unit cm, and becomes 1200 with mm
// only because of --scale 10. The unit changes just the element that says what one step of the
// coordinates measures.
TEST(K10ExportSize, ScaleAndUnitGiveTheSizeAndTheUnit) {
  ScratchDir dir("k10-export-size");
  struct Case {
    std::string name;
    std::vector<std::string> options;
    double largest_x;
    std::string unit;  // COLLADA's unit element, or empty
  } cases[] = {
      {"house.obj", {}, 120, ""},
      {"half.obj", {"--scale", "0.5"}, 60, ""},
      {"big.obj", {"--scale", "2.5"}, 300, ""},
      {"default.dae", {}, 120, "<unit name=\"meter\" meter=\"1\"/>"},
      {"cm.dae", {"--unit", "cm"}, 120, "<unit name=\"centimeter\" meter=\"0.01\"/>"},
      {"mm.dae", {"--unit", "mm", "--scale", "10"}, 1200, "<unit name=\"millimeter\" meter=\"0.001\"/>"},
      {"m.dae", {"--unit", "m", "--scale", "0.01"}, 1.2, "<unit name=\"meter\" meter=\"1\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = ExportHouse(dir, c.name, c.options);
    // The tolerance is relative, a millionth of the expected size, so 1.2 and 1200 are held to the
    // same precision.
    EXPECT_NEAR(LargestX(out), c.largest_x, 1e-6 * c.largest_x);
    if (!c.unit.empty()) {
      EXPECT_EQ(Occurrences(ReadText(out), c.unit), 1);
    }
  }
}

// A refusal has three parts: status 2, an error text that begins with the program's name, and no
// output file left behind. The --unit cases cover an unknown or empty unit as well as known ones
// given for OBJ, PLY and STL.
TEST(K10ExportSize, RefusesASizeOrUnitItCannotUseWithStatus2) {
  ScratchDir dir("k10-export-size-refusals");
  struct Case {
    std::string name;
    std::vector<std::string> options;
  } cases[] = {
      {"zero.obj", {"--scale", "0"}},   {"negative.obj", {"--scale", "-1"}}, {"nan.obj", {"--scale", "nan"}},
      {"huge.obj", {"--scale", "1e7"}}, {"word.obj", {"--scale", "big"}},    {"km.gltf", {"--unit", "km"}},
      {"obj.obj", {"--unit", "cm"}},    {"ply.ply", {"--unit", "m"}},        {"stl.stl", {"--unit", "mm"}},
      {"empty.dae", {"--unit", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.path() + "/" + c.name;
    // Builds the command itself because ExportHouse expects status 0 and no error text.
    std::vector<std::string> args = {"export", SampleObject("house.k10"), "-o", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = RunK10(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.rfind("k10: ", 0), 0u) << r.err;
    EXPECT_FALSE(FileExists(out));
  }
}

}  // namespace
