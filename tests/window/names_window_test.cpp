// File names made by other programs, in the real window: the load dialog's listing shows
// each with the very characters that typing its name at the prompt shows, and the name so
// typed loads the file; a name typed with an accented letter is saved in UTF-8.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

constexpr int kCellWidth = 9, kCellHeight = 16;  // the text screen is 80x25 cells of 720x400
// Rows of the load dialog in a folder with a few names: its heading takes rows 0 to 2, the
// listing starts on row 3 with the folder and a blank line, the prompt follows two lines
// after the listing's last line.
constexpr int kNamesRow = 5, kPromptRow = 10;
constexpr int kPromptColumns = 32;  // "Enter filename (filename.K10) : "

// An object of `dots` dots along x, without polygons.
std::vector<uint8_t> ObjectBytes(int dots) {
  std::vector<uint8_t> bytes{static_cast<uint8_t>(dots), 0};
  for (int i = 0; i < dots; i++) bytes.insert(bytes.end(), {static_cast<uint8_t>(i), 0, 0, 0, 0, 0});
  bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

// The program writes in its own time: waits for the file, then reads it.
std::vector<uint8_t> SavedBytes(const std::string& path, size_t size) {
  WaitForFileOfSize(path, size);
  return FileBytes(path);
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

TEST(NamesWindow, ListedNamesLookAsTheyAreTypedAndLoad) {
  TempDir dir;
  struct Case {
    std::string host;
    const char* typed;  // what the user types for the listed name
    int column;         // where the listing shows it ("caf" sorts before "cr")
    int length;
    int dots;
  };
  const Case cases[] = {{"café.k10", "café.k10", 0, 8, 2}, {"cr\rhides.k10", "cr?hides.k10", 16, 12, 3}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = ObjectBytes(c.dots);
    std::ofstream(dir.path() + "/" + c.host, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  WindowSession s(dir.path());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    s.Keys("fl");
    s.Keys(c.typed);
    ASSERT_TRUE(s.WaitFor([&] { return CellsHoldText(s, kPromptRow, kPromptColumns + c.length - 1, 1); }))
        << "the typed name did not appear on the prompt's row";
    ASSERT_TRUE(s.Settle()) << s.TraceSummary();
    EXPECT_TRUE(SameCells(s, kNamesRow, c.column, kPromptRow, kPromptColumns, c.length));
    // Nothing after the name on either row (past the blinking cursor on the prompt's): one
    // character a cell, no control byte shown.
    EXPECT_FALSE(CellsHoldText(s, kNamesRow, c.column + c.length, 1));
    EXPECT_FALSE(CellsHoldText(s, kPromptRow, kPromptColumns + c.length + 1, 1));
    s.Key("Return", 1);
    s.Keys(" ");
    ASSERT_TRUE(s.Settle()) << s.TraceSummary();

    // What was loaded, saved again, is that file's object.
    s.Keys("fsout.k10");
    s.Key("Return", 1);
    s.Keys(" ");
    EXPECT_EQ(SavedBytes(dir.path() + "/out.k10", ObjectBytes(c.dots).size()), ObjectBytes(c.dots))
        << s.Output();
    ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  }

  s.Keys("fsStraße.k10");
  s.Key("Return", 1);
  s.Keys(" ");
  EXPECT_EQ(SavedBytes(dir.path() + "/Straße.k10", ObjectBytes(3).size()), ObjectBytes(3)) << s.Output();
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  EXPECT_EQ(s.Close(), 0) << s.Output();
}

}  // namespace
