// Picking dots with the one-pixel mouse cursor over the frozen picture.
#include "edit/mousepick.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/dos/xlib.h"
#include "platform/machine/machine.h"
#include "state/state.h"
#include "tests/test_support.h"

namespace {

struct Point {
  int x, y;
};

class MousePickTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // A picture in which every pixel differs from its neighbours, so a pixel left wrong shows.
    uint8_t* page = PageMemory(VisiblePageOffs);
    for (int y = 0; y < kPageHeight; y++)
      for (int x = 0; x < kPageWidth; x++) page[y * kPageWidth + x] = Pattern(x, y);
    // As the creation dialog primes it.
    MouseErase = {0, 0, Pattern(0, 0)};
  }

  // Values run from 20 to 219, so none equals the cursor's colour 10. One step right changes the
  // value by 7 and one step down by 13, modulo 200: (0, 0) is 20, (1, 0) is 27 and (0, 1) is 33.
  static uint8_t Pattern(int x, int y) { return static_cast<uint8_t>((x * 7 + y * 13) % 200 + 20); }

  // Sets the screen positions directly, without projecting anything. A dot's place in the list is
  // its index, the number GetAVertex returns.
  void PlaceDots(const std::vector<Point>& dots) {
    NumOfDots = static_cast<int>(dots.size());
    for (int i = 0; i < NumOfDots; i++) {
      DotObject[i].sx = static_cast<int16_t>(dots[i].x);
      DotObject[i].sy = static_cast<int16_t>(dots[i].y);
    }
  }

  // Moves by (dx, dy) with the button down, then releases it on the spot. The release is needed,
  // as that is what picks.
  void Click(int dx, int dy) {
    backend.PushMouse(dx, dy, 1);
    backend.PushMouse(0, 0, 0);
  }

  // The page shows the picture everywhere except for the cursor pixel at (x, y).
  void ExpectOnlyCursorAt(int x, int y) {
    const uint8_t* page = PageMemory(VisiblePageOffs);
    for (int py = 0; py < kPageHeight; py++)
      for (int px = 0; px < kPageWidth; px++) {
        const uint8_t want = (px == x && py == y) ? 10 : Pattern(px, py);
        // An assertion, so the first wrong pixel ends the scan instead of reporting thousands.
        ASSERT_EQ(page[py * kPageWidth + px], want) << "at " << px << "," << py;
      }
    EXPECT_TRUE(GuardsIntact());
  }
};

TEST_F(MousePickTest, CursorStaysOnTheScreen) {
  struct Case {
    const char* name;
    int dx, dy;
    Point at;
  } cases[] = {
      {"far left and up", -5000, -5000, {0, 0}},
      {"far right and down", 5000, 5000, {319, 239}},
      {"far right, row 100", 900, 100, {319, 100}},
      {"column 200, far down", 200, 700, {200, 239}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceDots({{c.at.x, c.at.y}});
    // Mouse steps are relative, so this one drives the cursor into the corner (0, 0) wherever the
    // last case left it. From there (900, 100) must stop at (319, 100).
    backend.PushMouse(-1000, -1000, 0);
    Click(c.dx, c.dy);
    EXPECT_EQ(GetAVertex(), 0);
    ExpectOnlyCursorAt(c.at.x, c.at.y);
  }
}

TEST_F(MousePickTest, LowestIndexWithinOnePixelWins) {
  struct Case {
    const char* name;
    std::vector<Point> dots;
    int picked;
  } cases[] = {
      {"two under the cursor", {{250, 20}, {101, 99}, {100, 100}}, 1},
      {"two pixels away is no candidate", {{102, 100}, {100, 98}, {98, 100}, {100, 102}, {99, 101}}, 4},
      {"corner of the square", {{101, 101}, {100, 100}}, 0},
      {"hidden under the info panel", {{300, 200}, {100, 100}}, 1},
  };
  // The cursor ends at (100, 100) in each case. A dot is a candidate if both its x and y are
  // within 1, so (101, 101) counts and (102, 100) does not. In the first case dot 1 beats dot 2,
  // although dot 2 lies exactly under the cursor.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceDots(c.dots);
    backend.PushMouse(-1000, -1000, 0);
    Click(100, 100);
    EXPECT_EQ(GetAVertex(), c.picked);
  }
}

TEST_F(MousePickTest, ReleasePositionCounts) {
  PlaceDots({{50, 50}, {150, 80}});
  backend.PushMouse(50, 50, 1);  // pressed over dot 0
  backend.PushMouse(60, 20, 1);  // dragged with the button held
  backend.PushMouse(40, 10, 1);
  // The steps add up to x = 50 + 60 + 40 = 150 and y = 50 + 20 + 10 = 80.
  backend.PushMouse(0, 0, 0);  // released over dot 1
  EXPECT_EQ(GetAVertex(), 1);
  ExpectOnlyCursorAt(150, 80);
}

TEST_F(MousePickTest, ReleaseOverNothingIsIgnored) {
  PlaceDots({{120, 60}});
  Click(20, 20);
  // The first click ended at (20, 20), so this one ends on the dot at (120, 60).
  Click(100, 40);
  EXPECT_EQ(GetAVertex(), 0);
  EXPECT_TRUE(backend.mouse.empty());
  ExpectOnlyCursorAt(120, 60);
}

TEST_F(MousePickTest, RightButtonPicksNothing) {
  PlaceDots({{30, 40}});
  backend.PushMouse(30, 40, 2);
  backend.PushMouse(0, 0, 0);
  // The cursor is over the dot, but button value 2 does not pick, so the call keeps reading until
  // the script is empty.
  EXPECT_THROW(GetAVertex(), ScriptExhausted);
}

TEST_F(MousePickTest, NextPickStartsWhereTheLastEnded) {
  PlaceDots({{60, 70}, {100, 70}});
  Click(60, 70);
  EXPECT_EQ(GetAVertex(), 0);
  // No return to the corner here: a click without movement must find dot 0 again, and 40 to the
  // right must find dot 1.
  Click(0, 0);
  EXPECT_EQ(GetAVertex(), 0);
  Click(40, 0);
  EXPECT_EQ(GetAVertex(), 1);
  ExpectOnlyCursorAt(100, 70);
}

TEST_F(MousePickTest, EveryPixelPassedIsRestored) {
  PlaceDots({{200, 150}});
  // Wander over the picture, with and without the button, before the final click.
  const int path[][3] = {{10, 10, 0}, {5, 0, 0}, {0, 0, 0},     {30, 90, 0},   {-20, 5, 1},    {0, 0, 1},
                         {7, 7, 1},   {0, 0, 0}, {100, -40, 0}, {300, 300, 0}, {-119, -89, 0}, {0, 0, 0}};
  // The step (300, 300) is cut off at (319, 239), and (-119, -89) leads from there to (200, 150).
  // The button is released once on the way, at (32, 112), where there is no dot.
  for (const auto& step : path) backend.PushMouse(step[0], step[1], step[2]);
  Click(0, 0);
  EXPECT_EQ(GetAVertex(), 0);
  ExpectOnlyCursorAt(200, 150);
  EXPECT_EQ(MouseErase.x1, 200);
  EXPECT_EQ(MouseErase.y1, 150);
  // The saved colour is the picture's own, not the cursor's 10, so the next move can put it back.
  EXPECT_EQ(MouseErase.color1, Pattern(200, 150));
}

}  // namespace
