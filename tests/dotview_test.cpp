#include "render/dotview.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "platform/dos/xlib.h"
#include "platform/machine/machine.h"
#include "state/state.h"
#include "tests/test_support.h"

namespace {

constexpr Fixedpoint kOne = 65536;
using Pixels = std::map<std::pair<int, int>, int>;  // (x, y) -> colour

// Every pixel of a page that is not background.
Pixels PagePixels(unsigned page_offs) {
  Pixels pixels;
  const uint8_t* page = PageMemory(page_offs);
  for (int y = 0; y < kPageHeight; y++)
    for (int x = 0; x < kPageWidth; x++)
      if (page[y * kPageWidth + x] != 0) pixels[{x, y}] = page[y * kPageWidth + x];
  return pixels;
}

// What the dot view must show for the dots as projected now: the higher index wins.
Pixels ExpectedDots() {
  Pixels pixels;
  for (int i = 0; i < NumOfDots; i++) {
    const DotTYPE& d = DotObject[i];
    if (d.sx >= 1 && d.sx <= 318 && d.sy >= 1 && d.sy <= 238 && d.sz <= -1) pixels[{d.sx, d.sy}] = d.color;
  }
  return pixels;
}

class DotView : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    DotViewWithoutPanel();
  }
  static void DotViewWithoutPanel() {
    ViewMode = 0;
    InfoPanelOn = 0;
  }
  void AddDot(Fixedpoint ox, Fixedpoint oy, Fixedpoint oz) {
    DotTYPE& d = DotObject[NumOfDots++];
    d.ox = ox;
    d.oy = oy;
    d.oz = oz;
    d.color = 11;
  }
};

TEST_F(DotView, DrawsOnlyInsideTheDotWindowAndInFrontOfTheEye) {
  struct Case {
    const char* name;
    int sx, sy, sz;
    bool drawn;
  } cases[] = {
      {"left edge of the window", 1, 100, -5, true},
      {"right edge", 318, 100, -5, true},
      {"top edge", 100, 1, -5, true},
      {"bottom edge", 100, 238, -5, true},
      {"column 0", 0, 100, -5, false},
      {"column 319", 319, 100, -5, false},
      {"row 0", 100, 0, -5, false},
      {"row 239", 100, 239, -5, false},
      {"far outside", -3000, 20000, -5, false},
      {"sz -1 is in front", 100, 100, -1, true},
      {"sz 0 is at the eye", 100, 100, 0, false},
      {"behind the eye", 100, 100, 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    DotViewWithoutPanel();
    DotObject[0].sx = static_cast<int16_t>(c.sx);
    DotObject[0].sy = static_cast<int16_t>(c.sy);
    DotObject[0].sz = static_cast<int16_t>(c.sz);
    DrawDots();
    Pixels expected;
    if (c.drawn) expected[{c.sx, c.sy}] = 4;
    EXPECT_EQ(PagePixels(HiddenPageOffs), expected);
    EXPECT_EQ(DotObject[0].ex1, c.sx);  // recorded whether drawn or not
    EXPECT_EQ(DotObject[0].ey1, c.sy);
    EXPECT_TRUE(GuardsIntact());
  }
}

TEST_F(DotView, HigherIndexWinsAndNoDotsDrawNothing) {
  AddDot(0, 0, 0);  // dot 1 on top of dot 0
  Frames(1);
  EXPECT_EQ(PagePixels(VisiblePageOffs), (Pixels{{{160, 136}, 11}}));

  NumOfDots = 0;
  Frames(2);
  EXPECT_TRUE(PagePixels(VisiblePageOffs).empty());
  EXPECT_TRUE(PagePixels(HiddenPageOffs).empty());
}

// Over many frames with spinning, moves, creates and erases, each page shows exactly the
// dots of the frame last drawn on it: no trails, and an erased dot's pixel is gone from
// both pages within two frames.
TEST_F(DotView, PagesHoldExactlyTheLastDrawnDotsAfterMovesAndErases) {
  AddDot(100 * kOne, 0, 0);
  AddDot(0, 0, 100 * kOne);
  AddDot(-200 * kOne, 50 * kOne, -120 * kOne);
  const char* script = "8888444nn2222c6666--axx++enpeee";
  Pixels previous;  // what the page that is now hidden showed when it was last drawn
  Frames(1);
  previous = ExpectedDots();
  backend.PushKeys(script);
  for (int frame = 0; frame < 60; frame++) {
    SCOPED_TRACE(frame);
    Frames(1);
    EXPECT_EQ(PagePixels(VisiblePageOffs), ExpectedDots());
    EXPECT_EQ(PagePixels(HiddenPageOffs), previous);
    previous = ExpectedDots();
  }
  EXPECT_EQ(NumOfDots, 1);  // the script erased down to one dot
  EXPECT_TRUE(GuardsIntact());
}

}  // namespace
