// Meshes of other formats in the real window, through the real k10 beside kob: an OBJ or a
// GLB opened in the load dialog or named on the command line, then kept with Ctrl+S; an
// import stopped by its CPU limit that leaves the editor and its object as they were; and
// exports from the save dialog that k10 reads back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const std::string kCube = std::string(KOB_SOURCE_DIR) + "/objects/cube.k10";

// Runs the real k10 with its output (and errors) in *out; the exit status.
int K10(const std::string& arguments, std::string* out = nullptr) {
  FILE* pipe = popen(("'" K10_BINARY "' " + arguments + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  for (int c; (c = std::fgetc(pipe)) != EOF;) text.push_back(static_cast<char>(c));
  if (out) *out = text;
  return pclose(pipe);
}

// A script that starts kob with the settings and the file given (none when empty).
std::string KobScript(const std::string& dir, const std::string& settings, const std::string& file) {
  const std::string script = dir + "/kob-script";
  std::ofstream(script) << "#!/bin/sh\nexec env " << settings << " '" << KOB_BINARY << "'"
                        << (file.empty() ? "" : " '" + file + "'") << "\n";
  chmod(script.c_str(), 0755);
  return script;
}

// The 8x16 glyphs of the console font the text screen is drawn with (PSF1), and the 8x8 ones
// of the graphics screen; ASCII stands at its own index.
std::vector<uint8_t> ConsoleFont(const char* name, int height) {
  std::vector<uint8_t> font;
  FILE* pipe = popen(("gzip -dc /usr/share/consolefonts/" + std::string(name)).c_str(), "r");
  if (!pipe) return font;
  for (int c; (c = std::fgetc(pipe)) != EOF;) font.push_back(static_cast<uint8_t>(c));
  pclose(pipe);
  if (font.size() < 4 + 256u * height || font[0] != 0x36 || font[1] != 0x04 || font[3] != height)
    font.clear();
  return font;
}

bool Lit(const Rgb& c) { return c.r + c.g + c.b > 300; }

// A text-screen row starts with the text: glyph pixels lit, the rest of each 9x16 cell dark.
bool TextRowShows(const WindowSession& s, const std::vector<uint8_t>& font16, int row,
                  const std::string& text) {
  for (size_t i = 0; i < text.size(); i++) {
    const uint8_t* glyph = &font16[4 + 16 * static_cast<uint8_t>(text[i])];
    for (int y = 0; y < 16; y++)
      for (int bit = 0; bit < 8; bit++)
        if (Lit(s.TextPixel(9 * static_cast<int>(i) + bit, 16 * row + y)) !=
            (((glyph[y] >> (7 - bit)) & 1) != 0))
          return false;
  }
  return true;
}

bool TextScreenShows(const WindowSession& s, const std::vector<uint8_t>& font16, const std::string& text) {
  for (int row = 0; row < 25; row++)
    if (TextRowShows(s, font16, row, text)) return true;
  return false;
}

// The graphics page shows the text at (x, y) in the 8x8 font, white on black.
bool PageShows(const WindowSession& s, const std::vector<uint8_t>& font8, int x, int y,
               const std::string& text) {
  for (size_t i = 0; i < text.size(); i++) {
    const uint8_t* glyph = &font8[4 + 8 * static_cast<uint8_t>(text[i])];
    for (int row = 0; row < 8; row++)
      for (int bit = 0; bit < 8; bit++)
        if (Lit(s.PagePixel(x + 8 * static_cast<int>(i) + bit, y + row)) !=
            (((glyph[row] >> (7 - bit)) & 1) != 0))
          return false;
  }
  return true;
}

bool WaitForTitle(WindowSession& s, const std::string& title) {
  return s.WaitFor([&] { return s.WindowName() == title; });
}

// Types a name into the save dialog and leaves it once the file holds size bytes.
void SaveThroughDialog(WindowSession& s, const std::string& name, const std::string& path, size_t size) {
  s.Keys("fs" + name);
  s.Key("Return", 1);
  EXPECT_TRUE(WaitForFileOfSize(path, size)) << name << " was not written; " << s.Output();
  s.Keys(" ");
}

class MeshWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(font16_.empty()) << "cannot read the console fonts";
    ASSERT_FALSE(font8_.empty()) << "cannot read the console fonts";
  }
  std::string In(const std::string& name) const { return work_.path() + "/" + name; }

  TempDir work_;
  const std::vector<uint8_t> font16_ = ConsoleFont("Lat15-VGA16.psf.gz", 16);
  const std::vector<uint8_t> font8_ = ConsoleFont("Lat15-VGA8.psf.gz", 8);
};

struct OpenCase {
  const char* extension;
  bool on_command_line;  // else typed in the load dialog
};
void PrintTo(const OpenCase& c, std::ostream* os) {
  *os << c.extension << (c.on_command_line ? " on the command line" : " in the load dialog");
}

class MeshOpenWindow : public MeshWindow, public ::testing::WithParamInterface<OpenCase> {};

// The mesh made by k10 export from cube.k10 opens as k10 import makes it: the info panel
// counts its dots and polygons, and Ctrl+S (no current file yet) saves those bytes through
// the save dialog, whose file the title then names.
TEST_P(MeshOpenWindow, OpensAsK10ImportMakesItAndCtrlSKeepsIt) {
  const std::string mesh = std::string("cube.") + GetParam().extension;
  std::string said;
  ASSERT_EQ(K10("export '" + kCube + "' -o '" + In(mesh) + "'", &said), 0) << said;
  ASSERT_EQ(K10("import '" + In(mesh) + "' -o '" + In("expected.k10") + "'", &said), 0) << said;
  const std::vector<uint8_t> expected = FileBytes(In("expected.k10"));
  ASSERT_GT(expected.size(), 2u);

  const bool given = GetParam().on_command_line;
  WindowSession s(work_.path(), given ? KobScript(work_.path(), "", mesh) : std::string(KOB_BINARY));
  ASSERT_TRUE(s.Started()) << s.Error();
  if (!given) {
    ASSERT_TRUE(s.Settle()) << s.TraceSummary();
    s.Keys("fl" + mesh);
    s.Key("Return", 1);
  }
  ASSERT_TRUE(s.WaitFor([&] { return TextScreenShows(s, font16_, "Object loaded."); }, 10000))
      << "no \"Object loaded.\"; " << s.Output();
  EXPECT_TRUE(TextScreenShows(s, font16_, "Read " + In(mesh) + ": 8 dots, 12 triangles") ||
              TextScreenShows(s, font16_, "Read " + mesh + ": 8 dots, 12 triangles"))
      << "what the import said is not shown";
  s.Keys(" ");
  ASSERT_TRUE(s.WaitFor([&] {
    return PageShows(s, font8_, 2 + 16 * 8, 2, "Polygons:  6") &&
           PageShows(s, font8_, 2 + 16 * 8, 10, "Dots    :  8");
  })) << "the info panel does not count the cube's dots and polygons";
  EXPECT_EQ(s.WindowName(), "KOB") << "an imported mesh has no current file";

  s.Key("ctrl+s", 1);
  s.Keys("back.k10");
  s.Key("Return", 1);
  ASSERT_TRUE(WaitForFileOfSize(In("back.k10"), expected.size())) << s.Output();
  s.Keys(" ");
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  EXPECT_EQ(FileBytes(In("back.k10")), expected);
  EXPECT_TRUE(WaitForTitle(s, "KOB - back.k10")) << s.WindowName();
  EXPECT_EQ(s.Close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, MeshOpenWindow,
                         ::testing::Values(OpenCase{"obj", false}, OpenCase{"glb", false},
                                           OpenCase{"obj", true}, OpenCase{"glb", true}),
                         [](const auto& info) {
                           return std::string(info.param.extension) +
                                  (info.param.on_command_line ? "OnTheCommandLine" : "InTheLoadDialog");
                         });

// An OBJ of a million dots and triangles, which k10 import takes well over a second of CPU
// time to read.
void WriteHugeObj(const std::string& path) {
  constexpr int kSide = 1300;
  std::string text;
  text.reserve(60u << 20);
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++) text += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
  for (int y = 0; y + 1 < kSide; y++)
    for (int x = 0; x + 1 < kSide; x++) {
      const int i = y * kSide + x + 1;
      text += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + kSide) + "\n";
    }
  std::ofstream(path, std::ios::binary) << text;
}

// With KOB_IMPORT_CPU_SECONDS=1 the import is stopped: the dialog says so, the editor goes
// on with the object it had, unchanged and still stored, and the save dialog writes it.
TEST_F(MeshWindow, ImportStoppedByItsCpuLimitKeepsTheEditorAndItsObject) {
  const std::vector<uint8_t> cube = FileBytes(kCube);
  std::filesystem::copy_file(kCube, In("cube.k10"));
  WriteHugeObj(In("huge.obj"));
  WindowSession s(work_.path(), KobScript(work_.path(), "KOB_IMPORT_CPU_SECONDS=1", "cube.k10"));
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(WaitForTitle(s, "KOB - cube.k10")) << s.WindowName();
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();

  s.Keys("flhuge.obj");
  s.Key("Return", 1);
  ASSERT_TRUE(s.WaitFor(
      // Either k10's reader or k10 itself runs into the limit first, and says which.
      [&] {
        return TextScreenShows(s, font16_,
                               "k10: The reader gave up on this file: it took longer than 1 s.") ||
               TextScreenShows(s, font16_,
                               "The k10 tool was stopped: it ran past its limit of 1 second of CPU");
      },
      10000))
      << "the dialog does not say the import was stopped; " << s.Output();
  EXPECT_FALSE(TextScreenShows(s, font16_, "Object loaded."));
  EXPECT_TRUE(TextScreenShows(s, font16_, "Press any key to return to editor"));
  s.Keys(" ");
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  EXPECT_EQ(s.WindowName(), "KOB - cube.k10") << "the object counts as changed";

  SaveThroughDialog(s, "after.k10", In("after.k10"), cube.size());
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  EXPECT_EQ(FileBytes(In("after.k10")), cube);
  EXPECT_TRUE(WaitForTitle(s, "KOB - after.k10")) << s.WindowName();
  EXPECT_EQ(s.Close(), 0);
}

// Each format the save dialog exports holds the cube for k10: import reads its 8 dots and
// 12 triangles, and info counts 8 dots and 6 polygons in what it makes of them.
TEST_F(MeshWindow, ExportsFromTheSaveDialogReadBackByK10) {
  std::filesystem::copy_file(kCube, In("cube.k10"));
  WindowSession s(work_.path(), KobScript(work_.path(), "", "cube.k10"));
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(WaitForTitle(s, "KOB - cube.k10")) << s.WindowName();
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  const char* const extensions[] = {"obj", "ply", "stl", "gltf", "glb", "dae"};
  for (const char* extension : extensions) {
    const std::string name = std::string("out.") + extension;
    SCOPED_TRACE(name);
    s.Keys("fs" + name);
    s.Key("Return", 1);
    EXPECT_TRUE(
        s.WaitFor([&] { return TextScreenShows(s, font16_, "Object exported to " + name + "."); }, 10000))
        << s.Output();
    s.Keys(" ");
    ASSERT_TRUE(s.Settle()) << s.TraceSummary();
    EXPECT_EQ(s.WindowName(), "KOB - cube.k10") << "an export leaves the current file";
  }
  EXPECT_EQ(s.Close(), 0);
  for (const char* extension : extensions) {
    const std::string mesh = In(std::string("out.") + extension),
                      back = In(std::string("back-") + extension + ".k10");
    SCOPED_TRACE(mesh);
    std::string said;
    EXPECT_EQ(K10("import '" + mesh + "' -o '" + back + "'", &said), 0) << said;
    EXPECT_NE(said.find(": 8 dots, 12 triangles"), std::string::npos) << said;
    EXPECT_EQ(K10("info '" + back + "'", &said), 0) << said;
    EXPECT_NE(said.find(": 8 dots, 6 polygons\n"), std::string::npos) << said;
  }
}

}  // namespace
