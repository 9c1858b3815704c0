// k10 against what each format and the manual say: the materials of an OBJ, polygons of two
// vertices in every format, the centring and limits of an import, extensions in capitals,
// the angles a view takes, and info --json for any file name and any file.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <assimp/Importer.hpp>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "state/state.h"
#include "tests/k10/k10_support.h"
#include "tests/scratch_dir.h"

namespace {

// The brightest shade of ramps 1..15 as the editor's palette holds it: VGA levels 0..63.
constexpr std::array<std::array<int, 3>, 15> kRampLevels = {{
    {59, 59, 59},
    {58, 17, 17},
    {23, 51, 23},
    {62, 62, 35},
    {31, 50, 50},
    {27, 27, 45},
    {48, 28, 48},
    {47, 30, 18},
    {26, 26, 26},
    {63, 50, 42},
    {38, 38, 38},
    {33, 33, 63},
    {58, 48, 17},
    {63, 43, 43},
    {63, 63, 63},
}};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every ramp on its own triangle of three shared dots: the MTL has each ramp's colour.
TEST(K10Faults, TheMtlHoldsTheBrightestShadeOfEachRamp) {
  ScratchDir dir("kob-k10-mtl");
  std::vector<int> values = {3, 0, 0, 0, 100, 0, 0, 0, 0, 100, 15};
  for (int ramp = 1; ramp <= 15; ramp++) values.insert(values.end(), {3, 0, 1, 2, ramp});
  WriteValues(dir.path() + "/ramps.k10", values);
  const RunResult r = RunK10({"export", dir.path() + "/ramps.k10", "-o", dir.path() + "/ramps.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::array<double, 3>> colours;
  std::istringstream mtl(ReadText(dir.path() + "/ramps.mtl"));
  for (std::string line; std::getline(mtl, line);) {
    std::istringstream words(line);
    std::string word;
    std::array<double, 3> kd{};
    if (words >> word && word == "Kd" && words >> kd[0] >> kd[1] >> kd[2]) colours.push_back(kd);
  }
  ASSERT_EQ(colours.size(), 15u);
  for (const auto& level : kRampLevels) {
    const auto same = [&](const std::array<double, 3>& kd) {
      for (int c = 0; c < 3; c++)
        if (std::abs(kd[c] - level[c] / 63.0) > 0.01) return false;
      return true;
    };
    EXPECT_EQ(std::count_if(colours.begin(), colours.end(), same), 1)
        << level[0] << " " << level[1] << " " << level[2];
  }
}

// A two-vertex polygon beside a triangle of its own ramp is left out of every format: no
// line, no degenerate face, and it is counted.
TEST(K10Faults, ATwoVertexPolygonOnASharedRampIsLeftOutOfEveryFormat) {
  ScratchDir dir("kob-k10-line");
  const std::string object = dir.path() + "/line.k10";
  WriteValues(object, {3, 0, 0, 0, 100, 0, 0, 0, 0, 100, 2, 3, 0, 1, 2, 5, 2, 1, 2, 5});
  for (const char* ext : {"obj", "ply", "stl", "gltf", "glb", "dae"}) {
    SCOPED_TRACE(ext);
    const std::string mesh = dir.path() + "/line." + ext;
    const RunResult r = RunK10({"export", object, "-o", mesh});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "k10: left out 1 polygon with fewer than 3 vertices.\n");
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(mesh, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    unsigned faces = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; m++)
      for (unsigned f = 0; f < scene->mMeshes[m]->mNumFaces; f++) {
        faces++;
        EXPECT_EQ(scene->mMeshes[m]->mFaces[f].mNumIndices, 3u);
      }
    EXPECT_EQ(faces, 1u);
  }
}

// A box in OBJ with dots at the corners given, as six quads.
std::string BoxObj(const std::array<int, 3>& low, const std::array<int, 3>& high) {
  std::string obj;
  for (int i = 0; i < 8; i++)
    obj += "v " + std::to_string(i & 1 ? high[0] : low[0]) + " " + std::to_string(i & 2 ? high[1] : low[1]) +
           " " + std::to_string(i & 4 ? high[2] : low[2]) + "\n";
  return obj + "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
}

// The extents of the object in the arrays, low and high of each axis, sorted.
std::vector<std::pair<int, int>> Extents() {
  std::vector<std::pair<int, int>> extents;
  for (int a = 0; a < 3; a++) {
    int low = 1 << 20, high = -(1 << 20);
    for (int i = 0; i < NumOfDots; i++) {
      const int v = (a == 0 ? DotObject[i].ox : a == 1 ? DotObject[i].oy : DotObject[i].oz) >> 16;
      low = std::min(low, v);
      high = std::max(high, v);
    }
    extents.emplace_back(low, high);
  }
  std::sort(extents.begin(), extents.end());
  return extents;
}

// A mesh far from the origin, which at its size would reach past ±500, is centred on the
// origin: the middle of its box, not a corner, goes there.
TEST(K10Faults, AnOffCentreMeshIsCentredOnTheMiddleOfItsBox) {
  ScratchDir dir("kob-k10-centre");
  WriteText(dir.path() + "/far.obj", BoxObj({1000, 2000, 3000}, {1100, 2200, 3300}));
  const RunResult r =
      RunK10({"import", dir.path() + "/far.obj", "-o", dir.path() + "/far.k10", "--size", "300"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(LoadK10(dir.path() + "/far.k10"));
  EXPECT_EQ(NumOfDots, 8);
  const std::vector<std::pair<int, int>> expected = {{-150, 150}, {-100, 100}, {-50, 50}};
  EXPECT_EQ(Extents(), expected);
}

// --max-dots N keeps a mesh of exactly N dots as it is; one dot fewer allowed changes it.
TEST(K10Faults, AMeshOfExactlyMaxDotsDotsIsKeptWhole) {
  ScratchDir dir("kob-k10-maxdots");
  WriteText(dir.path() + "/box.obj", BoxObj({0, 0, 0}, {100, 100, 100}));
  const RunResult r =
      RunK10({"import", dir.path() + "/box.obj", "-o", dir.path() + "/box.k10", "--max-dots", "8"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(LoadK10(dir.path() + "/box.k10"));
  EXPECT_EQ(NumOfDots, 8);
  EXPECT_EQ(NumOfPolygons, 6);
  for (int i = 0; i < NumOfPolygons; i++) EXPECT_EQ(Polygon[i].NumOfVertices, 4) << i;
  const RunResult fewer =
      RunK10({"import", dir.path() + "/box.obj", "-o", dir.path() + "/less.k10", "--max-dots", "7"});
  if (fewer.status == 0) {
    ASSERT_TRUE(LoadK10(dir.path() + "/less.k10"));
    EXPECT_LE(NumOfDots, 7);
  } else {
    EXPECT_FALSE(FileExists(dir.path() + "/less.k10"));
  }
}

// The format goes by the extension whatever its case, as DOS names are written.
TEST(K10Faults, ExtensionsInCapitalsChooseTheFormat) {
  ScratchDir dir("kob-k10-capitals");
  for (const char* name : {"SHIP.OBJ", "SHIP.PLY", "SHIP.Stl", "SHIP.GLB", "SHIP.DAE"}) {
    SCOPED_TRACE(name);
    const std::string mesh = dir.path() + "/" + name;
    const RunResult r = RunK10({"export", SampleObject("ship.k10"), "-o", mesh});
    ASSERT_EQ(r.status, 0) << r.err;
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(mesh, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    EXPECT_GT(scene->mNumMeshes, 0u);
    const RunResult back = RunK10({"import", mesh, "-o", dir.path() + "/BACK.K10"});
    EXPECT_EQ(back.status, 0) << back.err;
  }
}

// --angles takes three whole numbers 0..719 apart by commas, and nothing else.
TEST(K10Faults, AnglesAreThreeHalfDegreesAndNothingMore) {
  ScratchDir dir("kob-k10-angles");
  struct Case {
    const char* angles;
    bool taken;
  };
  const Case cases[] = {
      {"0,0,0", true},    {"719,719,719", true}, {"1,2,3", true},   {"1,2,3x", false}, {"1,2", false},
      {"1,2,3,4", false}, {"720,0,0", false},    {"-1,0,0", false}, {"1,,3", false},   {"a,b,c", false},
      {"1.5,2,3", false}, {"1,2,3,", false},     {",1,2,3", false}, {"1 ,2,3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("--angles '") + c.angles + "'");
    const std::string png = dir.path() + "/view.png";
    std::remove(png.c_str());
    const RunResult r = RunK10({"render", SampleObject("cube.k10"), "-o", png, "--angles", c.angles});
    if (c.taken) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(FileExists(png));
    } else {
      EXPECT_NE(r.status, 0);
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_FALSE(FileExists(png));
    }
  }
}

// The value of "file" in info --json, read by JSON's rules; "!" when the text breaks them.
std::string JsonFileName(const std::string& json) {
  const std::string key = "\"file\": \"";
  size_t i = json.find(key);
  if (i == std::string::npos) return "!";
  std::string name;
  for (i += key.size(); i < json.size(); i++) {
    const unsigned char c = json[i];
    if (c == '"') return name;
    if (c < 0x20) return "!";  // a control byte must be escaped
    if (c != '\\') {
      name += static_cast<char>(c);
      continue;
    }
    if (++i >= json.size()) return "!";
    switch (json[i]) {
      case '"': name += '"'; break;
      case '\\': name += '\\'; break;
      case '/': name += '/'; break;
      case 'b': name += '\b'; break;
      case 'f': name += '\f'; break;
      case 'n': name += '\n'; break;
      case 'r': name += '\r'; break;
      case 't': name += '\t'; break;
      case 'u': {
        if (i + 4 >= json.size()) return "!";
        const long code = std::stol(json.substr(i + 1, 4), nullptr, 16);
        if (code >= 0x80) return "!";  // the names here are ASCII
        name += static_cast<char>(code);
        i += 4;
        break;
      }
      default: return "!";
    }
  }
  return "!";
}

TEST(K10Faults, JsonNamesEveryFileWithItsControlBytesEscaped) {
  ScratchDir dir("kob-k10-json");
  for (const std::string& base :
       {std::string("tab\there.k10"), std::string("bell\x07.k10"), std::string("quote\"and\\back.k10"),
        std::string("line\nbreak.k10"), std::string("esc\x1b[2J.k10"), std::string("del\x7f.k10")}) {
    SCOPED_TRACE(base);
    const std::string file = dir.path() + "/" + base;
    WriteValues(file, {1, 0, 0, 0, 0});
    const RunResult r = RunK10({"info", "--json", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(JsonFileName(r.out), file);
    // The text for a terminal names it with the same escapes: no control byte but the line ends.
    const RunResult text = RunK10({"info", file});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(std::count_if(text.out.begin(), text.out.end(),
                            [](unsigned char c) { return (c < 0x20 && c != '\n') || c == 0x7f; }),
              0)
        << text.out;
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 4) << text.out;
  }
}

// A file outside the data model still has its dots, and so its bounds, in the axes the
// panel shows: X = -ox, Y = oz, Z = oy.
TEST(K10Faults, JsonGivesTheBoundsOfAFileOutsideTheDataModel) {
  ScratchDir dir("kob-k10-outside");
  const std::string file = dir.path() + "/outside.k10";
  // Dots (10, 20, 30) and (-5, 0, 7); one triangle on a dot the file does not hold.
  WriteValues(file, {2, 10, 20, 30, -5, 0, 7, 1, 3, 0, 1, 5, 4});
  const RunResult r = RunK10({"info", "--json", file});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("\"bounds\": {\"min\": [-10, 7, 0], \"max\": [5, 30, 20]}"), std::string::npos)
      << r.out;
}

}  // namespace
