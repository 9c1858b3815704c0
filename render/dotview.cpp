#include "render/dotview.h"

#include "platform/dos/xlib.h"
#include "render/colours.h"
#include "state/state.h"

namespace {

bool InDotWindow(int x, int y) {
  return x >= DotWindowLeft && x <= DotWindowRight && y >= DotWindowTop && y <= DotWindowBottom;
}

}  // namespace

void DrawDots() {
  // The page is never cleared: each slot's pixel from the last time this page was drawn
  // (two frames back) is blackened, including slots whose dot has since been erased.
  for (int i = 0; i < kMaxDots; i++) {
    const DotTYPE& dot = DotObject[i];
    if (InDotWindow(dot.ex2, dot.ey2)) x_put_pix(dot.ex2, dot.ey2, HiddenPageOffs, kBackgroundColour);
  }
  for (int i = 0; i < NumOfDots; i++) {
    const DotTYPE& dot = DotObject[i];
    if (InDotWindow(dot.sx, dot.sy) && dot.sz <= -1) x_put_pix(dot.sx, dot.sy, HiddenPageOffs, dot.color);
  }
  for (int i = 0; i < kMaxDots; i++) {
    DotTYPE& dot = DotObject[i];
    dot.ex2 = dot.ex1;
    dot.ey2 = dot.ey1;
    dot.ex1 = dot.sx;
    dot.ey1 = dot.sy;
  }
}
