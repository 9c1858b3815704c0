#include "edit/mousepick.h"

#include "platform/dos/mouse.h"
#include "platform/dos/xlib.h"
#include "render/colours.h"
#include "state/state.h"

namespace {

constexpr int LMBUTTON = 1;

int Clamped(long long value, int low, int high) {
  return value <= low ? low : value >= high ? high : static_cast<int>(value);
}

// Moves the one-pixel cursor by the motion counts, putting back the pixel it leaves.
void StepCursor(int xrel, int yrel) {
  mx = Clamped(static_cast<long long>(mx) + xrel, 0, 319);
  my = Clamped(static_cast<long long>(my) + yrel, 0, 239);
  x_put_pix(MouseErase.x1, MouseErase.y1, VisiblePageOffs, MouseErase.color1);
  const int under_cursor = x_get_pix(mx, my, VisiblePageOffs);
  x_put_pix(mx, my, VisiblePageOffs, kCurrentOutlineColour);
  MouseErase.x1 = mx;
  MouseErase.y1 = my;
  MouseErase.color1 = under_cursor;
}

// The lowest-numbered dot within one pixel of the cursor, or -1.
int DotUnderCursor() {
  for (int i = 0; i < NumOfDots; i++) {
    const int tx = DotObject[i].sx, ty = DotObject[i].sy;
    if (tx >= mx - 1 && tx <= mx + 1 && ty >= my - 1 && ty <= my + 1) return i;
  }
  return -1;
}

}  // namespace

int InitMouse() { return mouse_int33(0, nullptr, nullptr, nullptr); }

int ReadMouseButtons() {
  int bx = 0, cx = 0, dx = 0;
  mouse_int33(3, &bx, &cx, &dx);
  return bx;
}

void ReadMousePosition(int* xrel, int* yrel) {
  int bx = 0, tempx = 0, tempy = 0;
  mouse_int33(0x0B, &bx, &tempx, &tempy);
  *xrel = tempx;
  *yrel = tempy;
}

int GetAVertex() {
  int xrel = 0, yrel = 0;
  for (;;) {
    int button_status = ReadMouseButtons();
    ReadMousePosition(&xrel, &yrel);
    StepCursor(xrel, yrel);
    if (!(button_status & LMBUTTON)) continue;

    // The cursor follows the mouse while the button is held; the release position counts.
    do {
      ReadMousePosition(&xrel, &yrel);
      button_status = ReadMouseButtons();
      StepCursor(xrel, yrel);
    } while (button_status & LMBUTTON);

    const int i = DotUnderCursor();
    if (i >= 0) return i;
  }
}
