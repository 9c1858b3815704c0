// Objects on disk in the real window: edit, save through the dialog, quit; start again,
// load it back and save it once more: both files hold the same bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The program writes in its own time; wait until the file holds the expected size.
bool WaitForFileOfSize(const std::string& path, size_t size, int timeout_ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (FileBytes(path).size() == size) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void SaveThroughDialog(WindowSession& s, const std::string& name) {
  s.Keys("fs" + name);
  s.Key("Return", 1);
  s.Keys(" ");
}

TEST(FilesWindow, SavedObjectSurvivesQuittingAndLoadsBack) {
  TempDir dir;
  // Dot 0 at the origin; dot 1 made from it, then moved up 10 and left 10 (ox grows to the left).
  const std::vector<uint8_t> expected = {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0x0A, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00};
  const std::string first = dir.path() + "/mine.k10", second = dir.path() + "/again.k10";
  {
    WindowSession s(dir.path());
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.Settle()) << s.TraceSummary();
    s.Keys("c84");
    ASSERT_TRUE(s.Settle()) << s.TraceSummary();
    SaveThroughDialog(s, "mine.k10");
    ASSERT_TRUE(WaitForFileOfSize(first, expected.size()))
        << "mine.k10 was not written; output: " << s.Output();
    EXPECT_EQ(FileBytes(first), expected);
    ASSERT_TRUE(s.Settle()) << s.TraceSummary();
    s.Keys("fq");
    EXPECT_EQ(s.WaitForExit(), 0) << s.Output();
  }
  {
    WindowSession s(dir.path());
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.Settle()) << s.TraceSummary();
    s.Keys("flmine.k10");
    s.Key("Return", 1);
    s.Keys(" ");
    ASSERT_TRUE(s.Settle()) << s.TraceSummary();
    SaveThroughDialog(s, "again.k10");
    ASSERT_TRUE(WaitForFileOfSize(second, expected.size()))
        << "again.k10 was not written; output: " << s.Output();
    EXPECT_EQ(FileBytes(second), expected);
    ASSERT_TRUE(s.Settle()) << s.TraceSummary();
    s.Keys("fq");
    EXPECT_EQ(s.WaitForExit(), 0) << s.Output();
  }
}

// The shell from the file menu: typing EXIT in capitals brings the editor back, which then quits.
TEST(FilesWindow, DosShellReturnsOnExit) {
  TempDir dir;
  WindowSession s(dir.path());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  const Image editor = s.LastImage();
  s.Keys("fd");
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  s.Keys("echo made by the shell > out.txt");
  s.Key("Return", 1);
  s.Keys("EXIT");
  s.Key("Return", 1);
  ASSERT_TRUE(WaitForFileOfSize(dir.path() + "/out.txt", 18)) << s.Output();
  // Keys typed while the shell still runs would go to the shell: wait for the editor itself.
  ASSERT_TRUE(s.WaitFor([&] { return s.LastImage() == editor; }))
      << "the editor did not come back; " << s.TraceSummary();
  s.Keys("fq");
  EXPECT_EQ(s.WaitForExit(), 0) << s.Output();
}

}  // namespace
