// File names made by other programs, in the real window: the load dialog's listing shows
// each with the very characters that typing its name at the prompt shows.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "harness.h"

namespace {

constexpr int kCellWidth = 9, kCellHeight = 16;   // the text screen is 80x25 cells of 720x400
// Rows of the load dialog in a folder with a few names: its heading takes rows 0 to 2, the
// listing starts on row 3 with the folder and a blank line, the prompt follows two lines
// after the listing's last line.
constexpr int kNamesRow = 5, kPromptRow = 10;
constexpr int kPromptColumns = 32;                 // "Enter filename (filename.K10) : "

void WriteObject(const std::string& path) {
  std::ofstream(path, std::ios::binary) << std::string("\x01\0\0\0\0\0\0\0\0\0", 10);
}

bool SameCells(const WindowSession& s, int row_a, int col_a, int row_b, int col_b, int cells) {
  for (int y = 0; y < kCellHeight; y++)
    for (int x = 0; x < cells * kCellWidth; x++)
      if (!(s.TextPixel(col_a * kCellWidth + x, row_a * kCellHeight + y) ==
            s.TextPixel(col_b * kCellWidth + x, row_b * kCellHeight + y)))
        return false;
  return true;
}

// True when the cells show some text (not only the background).
bool CellsHoldText(const WindowSession& s, int row, int col, int cells) {
  const Rgb background = s.TextPixel(0, 24 * kCellHeight);
  for (int y = 0; y < kCellHeight; y++)
    for (int x = 0; x < cells * kCellWidth; x++)
      if (!(s.TextPixel(col * kCellWidth + x, row * kCellHeight + y) == background)) return true;
  return false;
}

TEST(NamesWindow, ListedNamesLookAsTheyAreTyped) {
  TempDir dir;
  // Listed in this order: "caf" sorts before "cr".
  WriteObject(dir.path() + "/café.k10");
  WriteObject(dir.path() + "/cr\rhides.k10");
  struct Case {
    const char* typed;   // what the user types for the listed name
    int column;          // where the listing shows it
    int length;
  };
  const Case cases[] = {{"café.k10", 0, 8}, {"cr?hides.k10", 16, 12}};

  WindowSession s(dir.path());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.WaitForStill());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    s.Keys("fl");
    s.Keys(c.typed);
    ASSERT_TRUE(s.WaitFor([&] { return CellsHoldText(s, kPromptRow, kPromptColumns + c.length - 1, 1); }))
        << "the typed name did not appear on the prompt's row";
    ASSERT_TRUE(s.WaitForStill());
    EXPECT_TRUE(SameCells(s, kNamesRow, c.column, kPromptRow, kPromptColumns, c.length));
    // Nothing after the name on either row (past the blinking cursor on the prompt's): one
    // character a cell, no control byte shown.
    EXPECT_FALSE(CellsHoldText(s, kNamesRow, c.column + c.length, 1));
    EXPECT_FALSE(CellsHoldText(s, kPromptRow, kPromptColumns + c.length + 1, 1));
    s.Key("Return");
    s.Keys(" ");
    ASSERT_TRUE(s.WaitForStill());
  }
  EXPECT_EQ(s.Close(), 0) << s.Output();
}

}  // namespace
