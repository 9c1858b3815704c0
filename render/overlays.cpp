/*
 * Draws on top of the picture already on the hidden page, so DrawPolygons and DrawWireframes call
 * it last; filled faces hide no dot.
 */
#include "render/overlays.h"

#include "platform/dos/xlib.h"
#include "render/colours.h"
#include "state/state.h"

namespace {}  // namespace

void DrawDotOverlays() {
  if (NumbersVisible == 1)
    for (int i = 0; i < NumOfDots; i++)
      x_printf(DotObject[i].sx, DotObject[i].sy, HiddenPageOffs, kNumberColour, "%i", i);
  if (DotsVisible == 1)
    for (int i = 0; i < NumOfDots; i++)
      x_put_pix(DotObject[i].sx, DotObject[i].sy, HiddenPageOffs, DotObject[i].color);
}
