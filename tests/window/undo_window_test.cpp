// Undo and redo in the real window: Ctrl+Z and Ctrl+Y pressed as a user presses them, the
// result saved through the dialog.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"

namespace {

TEST(UndoWindow, CtrlZUndoesAndCtrlYRedoes) {
  TempDir dir;
  WindowSession s(dir.path());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  // Dot 1 made from dot 0, moved up and left with the main-row keys; both moves undone, the
  // first redone: dot 1 stands 10 up.
  s.Keys("c84");
  s.Key("ctrl+z", 1);
  s.Key("ctrl+z", 1);
  s.Key("ctrl+y", 1);
  s.Keys("fsundone.k10");
  s.Key("Return", 1);
  s.Keys(" ");
  const std::string path = dir.path() + "/undone.k10";
  const std::vector<uint8_t> expected = {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00};
  ASSERT_TRUE(WaitForFileOfSize(path, expected.size()))
      << "undone.k10 was not written; output: " << s.Output();
  EXPECT_EQ(FileBytes(path), expected);
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  EXPECT_EQ(s.Close(), 0) << s.Output();
}

}  // namespace
