// Undo and redo in the real window: Ctrl+Z and Ctrl+Y pressed as a user presses them, the
// result saved through the dialog.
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

bool WaitForFile(const std::string& path, int timeout_ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (!FileBytes(path).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(UndoWindow, CtrlZUndoesAndCtrlYRedoes) {
  TempDir dir;
  WindowSession s(dir.path());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForStill());
  // Dot 1 made from dot 0, moved up and left with the main-row keys; both moves undone, the
  // first redone: dot 1 stands 10 up.
  s.Keys("c84");
  s.Key("ctrl+z");
  s.Key("ctrl+z");
  s.Key("ctrl+y");
  s.Keys("fsundone.k10");
  s.Key("Return");
  s.Keys(" ");
  const std::string path = dir.path() + "/undone.k10";
  ASSERT_TRUE(WaitForFile(path)) << "undone.k10 was not written; output: " << s.Output();
  EXPECT_EQ(FileBytes(path), (std::vector<uint8_t>{0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                   0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00}));
  ASSERT_TRUE(s.WaitForStill());
  EXPECT_EQ(s.Close(), 0) << s.Output();
}

}  // namespace
