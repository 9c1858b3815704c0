// The current file in the real window: kob FILE from another folder, a dot moved, Ctrl+S
// writes that file; the title names the file and marks a change; a file given that does not
// load is reported on the text screen before the editor starts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// A script that starts kob with one argument, since the session starts a program without any.
std::string KobWithFile(const std::string& dir, const std::string& file) {
  const std::string script = dir + "/kob-with-file";
  std::ofstream(script) << "#!/bin/sh\nexec '" << KOB_BINARY << "' '" << file << "'\n";
  chmod(script.c_str(), 0755);
  return script;
}

// The intro spins kob.k10 until a key: the window is found by its title "KOB" before the
// file given is loaded.
void CopyIntroObject(const std::string& dir) {
  const std::filesystem::path objects = std::filesystem::path(KOB_SOURCE_DIR) / "objects";
  std::filesystem::copy_file(objects / "kob.k10", std::filesystem::path(dir) / "kob.k10");
}

// A replaced-NAME-YYYYMMDD-HHMMSS.k10 in the run's recovery folder holds these bytes.
bool KeptAsReplaced(const std::string& name, const std::vector<uint8_t>& bytes) {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (!state) return false;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(state) + "/kob", error)) {
    const std::string file = entry.path().filename();
    if (file.rfind("replaced-" + name + "-", 0) == 0 && file.size() == 9 + name.size() + 1 + 15 + 4 &&
        file.compare(file.size() - 4, 4, ".k10") == 0 && FileBytes(entry.path()) == bytes)
      return true;
  }
  return false;
}

bool WaitForTitle(WindowSession& s, const std::string& title) {
  return s.WaitFor([&] { return s.WindowName() == title; });
}

TEST(CurrentFileWindow, CtrlSSavesToTheFileGivenAndTheTitleFollows) {
  TempDir work, models;
  const std::string ship = models.path() + "/ship.k10";
  std::filesystem::copy_file(std::string(KOB_SOURCE_DIR) + "/objects/ship.k10", ship);
  std::vector<uint8_t> expected = FileBytes(ship);
  const std::vector<uint8_t> original = expected;
  ASSERT_GT(expected.size(), 4u);
  CopyIntroObject(work.path());
  const int x = static_cast<int16_t>(expected[2] | expected[3] << 8) + 10;  // dot 0 one step left
  expected[2] = static_cast<uint8_t>(x & 0xFF);
  expected[3] = static_cast<uint8_t>((x >> 8) & 0xFF);

  WindowSession s(work.path(), KobWithFile(work.path(), ship));
  ASSERT_TRUE(s.Started()) << s.Error();
  EXPECT_EQ(s.WindowName(), "KOB");  // the intro
  s.Keys(" ");
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  EXPECT_TRUE(WaitForTitle(s, "KOB - ship.k10")) << s.WindowName();
  s.Keys("4");
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  EXPECT_TRUE(WaitForTitle(s, "KOB - ship.k10 *")) << s.WindowName();
  s.Key("ctrl+s", 1);
  ASSERT_TRUE(WaitForFileOfSize(ship, expected.size()));
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  EXPECT_EQ(FileBytes(ship), expected);
  EXPECT_TRUE(KeptAsReplaced("ship", original)) << "the old ship.k10 is kept in the recovery folder";
  s.Keys(" ");
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  EXPECT_TRUE(WaitForTitle(s, "KOB - ship.k10")) << s.WindowName();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work.path()), {}), 2)
      << "kob.k10 and the start script: nothing was written in the current folder";
  s.Keys("fn");
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  EXPECT_TRUE(WaitForTitle(s, "KOB")) << s.WindowName();
  EXPECT_EQ(s.Close(), 0);
  EXPECT_EQ(FileBytes(ship), expected);
}

TEST(CurrentFileWindow, FileGivenThatDoesNotLoadIsShownOnTheTextScreen) {
  TempDir work;
  std::ofstream(work.path() + "/pig.k10", std::ios::binary).write("\0\0\0\0", 4);
  CopyIntroObject(work.path());
  WindowSession s(work.path(), KobWithFile(work.path(), "pig.k10"));
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  s.Keys(" ");
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  // The text screen's first row: "LOAD OBJECT" in light grey on black from the first cell.
  const Rgb background = s.TextPixel(0, 24 * 16 + 8);
  bool any_glyph = false;
  for (int y = 0; y < 16 && !any_glyph; y++)
    for (int x = 0; x < 9 * 11 && !any_glyph; x++) any_glyph = !(s.TextPixel(x, y) == background);
  EXPECT_TRUE(any_glyph) << "no text in the first row";
  EXPECT_NE(s.StandardError().find("kob: pig.k10: Not a K10 object file, or damaged"), std::string::npos)
      << s.StandardError();
  const Image report = s.LastImage();
  s.Keys(" ");
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  EXPECT_FALSE(s.LastImage() == report) << "the key did not start the editor";
  EXPECT_EQ(s.WindowName(), "KOB");
  EXPECT_EQ(s.Close(), 0);
}

}  // namespace
