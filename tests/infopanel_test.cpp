/*
 * Checks the panel at the top of the screen, both its text and its frame. The first two tests set
 * the editor's global state by hand, call UpdateInfoPanel once and read the hidden page, where it
 * draws. The last one sends keys through the real loop and reads the visible page instead, since
 * by then the frame has been shown.
 */
#include "render/infopanel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dos/xlib.h"
#include "platform/machine/machine.h"
#include "state/state.h"
#include "tests/test_support.h"

namespace {

// Dot coordinates are fixed point with 16 fraction bits, so 12 * kOne is 12.0 and kOne / 2 is 0.5.
constexpr Fixedpoint kOne = 65536;

class InfoPanel : public EditorTest {
 protected:
  // The four rows, each checked glyph by glyph on the page; the cells between and after the
  // text must stay background.
  void ExpectRows(unsigned page, const std::string (&rows)[4]) {
    // Rows are 8 pixels apart from y = 2, so they start at 2, 10, 18 and 26, and the last ends at
    // 33, just above the separator on 34.
    for (int r = 0; r < 4; r++) {
      SCOPED_TRACE(rows[r]);
      EXPECT_TRUE(PageShowsText(page, 2, 2 + 8 * r, 15, rows[r]));
    }
  }
};

TEST_F(InfoPanel, RowsForSeveralStates) {
  struct Case {
    const char* name;
    void (*setup)();
    std::string rows[4];
  } cases[] = {
      {"new object",
       [] {},
       {"Angle RT Coord  Polygons:  0 Cur:  0", "X=  0 X0 X=   0 Dots    :  1 Cur:  0", "Y=  0 Y0 Y=   0",
        "Z=  0 Z0 Z=   0 Press '?' for HELP"}},
      {"shown axes are -ox, oz, oy",
       [] {
         DotObject[0].ox = 12 * kOne;
         DotObject[0].oz = -7 * kOne;
       },
       {"Angle RT Coord  Polygons:  0 Cur:  0", "X=  0 X0 X= -12 Dots    :  1 Cur:  0", "Y=  0 Y0 Y=  -7",
        "Z=  0 Z0 Z=   0 Press '?' for HELP"}},
      {"integer parts floor",
       [] {
         // The floor is taken before the sign is turned: ox = -0.5 floors to -1 and shows as X =
         // 1, while negating first would give 0.
         DotObject[0].ox = -kOne / 2;
         DotObject[0].oy = kOne / 2;
         DotObject[0].oz = -kOne / 2;
       },
       {"Angle RT Coord  Polygons:  0 Cur:  0", "X=  0 X0 X=   1 Dots    :  1 Cur:  0", "Y=  0 Y0 Y=  -1",
        "Z=  0 Z0 Z=   0 Press '?' for HELP"}},
      {"angles, switches, counts and the current dot",
       [] {
         // Both tables are full here, so the current indices are the last ones, 299 and 399, and
         // the three-digit numbers leave no padding in their fields.
         DotXAngle = 716;
         DotYAngle = 4;
         DotZAngle = 360;
         XRotation = 1;
         ZRotation = 1;
         NumOfPolygons = 400;
         CurrentPolygon = 399;
         NumOfDots = 300;
         CurrentDot = 299;
         DotObject[299].ox = -500 * kOne;
         DotObject[299].oy = -500 * kOne;
         DotObject[299].oz = 500 * kOne;
       },
       {"Angle RT Coord  Polygons:400 Cur:399", "X=716 X1 X= 500 Dots    :300 Cur:299", "Y=  4 Y0 Y= 500",
        "Z=360 Z1 Z=-500 Press '?' for HELP"}},
      {"a wide value pushes its row to the right",
       [] { DotObject[0].ox = -20000 * kOne; },
       {"Angle RT Coord  Polygons:  0 Cur:  0", "X=  0 X0 X=20000 Dots    :  1 Cur:  0", "Y=  0 Y0 Y=   0",
        "Z=  0 Z0 Z=   0 Press '?' for HELP"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from a new object, so that the 300 dots or the angles of one case don't
    // reach the next.
    Restart();
    c.setup();
    UpdateInfoPanel();
    ExpectRows(HiddenPageOffs, c.rows);
    EXPECT_TRUE(GuardsIntact());
  }
}

TEST_F(InfoPanel, BackdropAndFrame) {
  // Colour 7 marks what the panel leaves alone: a pixel that still holds 7 afterwards was not
  // drawn, while the backdrop must have become 0.
  std::memset(PageMemory(HiddenPageOffs), 7, kPageSize);
  UpdateInfoPanel();
  const uint8_t* page = PageMemory(HiddenPageOffs);
  auto at = [&](int x, int y) { return page[y * kPageWidth + x]; };
  struct Case {
    const char* name;
    int x, y, colour;
  } cases[] = {
      {"top left corner", 0, 0, 15},
      {"top edge", 160, 0, 15},
      {"bottom edge", 160, 239, 15},
      {"left edge", 0, 120, 15},
      {"right edge", 319, 120, 15},
      {"separator", 200, 34, 15},
      {"backdrop right of text", 300, 20, 0},
      {"backdrop top row", 1, 1, 0},
      {"backdrop last row", 318, 33, 0},
      {"below the panel untouched", 160, 35, 7},
      {"inside the view untouched", 1, 238, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(at(c.x, c.y), c.colour);
  }
}

// Through the real loop: the keypad moves the dot and the panel of that frame shows it.
TEST_F(InfoPanel, ShowsTheMoveOfTheSameFrame) {
  backend.PushKeys("8");
  Frames(1);
  EXPECT_TRUE(PageShowsText(VisiblePageOffs, 2, 18, 15, "Y=  0 Y0 Y=  10"));
  // X rotation is on for both frames, 4 steps each, so the angle reads 8 when the move to -10
  // shows.
  backend.PushKeys("x4");
  Frames(2);
  EXPECT_TRUE(PageShowsText(VisiblePageOffs, 2, 10, 15, "X=  8 X1 X= -10 Dots    :  1 Cur:  0"));
}

}  // namespace
