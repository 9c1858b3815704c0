/*
 * Repaints the top band, rows 0 to 34, and the screen's border on the hidden page. It has to
 * follow DrawWireframes, which clears that whole page.
 */
#include "render/infopanel.h"

#include "geometry/fixedl.h"
#include "platform/dos/xlib.h"
#include "render/colours.h"
#include "state/state.h"

void UpdateInfoPanel() {
  const unsigned page = HiddenPageOffs;
  x_rect_fill(1, 1, 320, 34, page, kBackgroundColour);

  x_line(0, 0, 319, 0, kFrameColour, page);
  x_line(0, 239, 319, 239, kFrameColour, page);
  x_line(0, 0, 0, 239, kFrameColour, page);
  x_line(319, 0, 319, 239, kFrameColour, page);
  x_line(0, 34, 319, 34, kFrameColour, page);

  // Shown in the user's axes: X = -ox, Y = oz, Z = oy, each from the integer part (floor).
  const DotTYPE& dot = DotObject[CurrentDot];
  // The sign flips after the floor, so ox = 2.5 shows -2, while ox = -2.5 floors to -3 and shows
  // 3.
  const int shown_x = -IntPart(dot.ox);
  const int shown_y = IntPart(dot.oz);
  const int shown_z = IntPart(dot.oy);

  x_printf(2, 2, page, kFrameColour, "Angle RT Coord  Polygons:%3i Cur:%3i", NumOfPolygons, CurrentPolygon);
  // Angles are printed in half degrees, so a quarter turn reads 180.
  x_printf(2, 10, page, kFrameColour, "X=%3i X%1i X=%4i Dots    :%3i Cur:%3i", DotXAngle, XRotation, shown_x,
           NumOfDots, CurrentDot);
  x_printf(2, 18, page, kFrameColour, "Y=%3i Y%1i Y=%4i", DotYAngle, YRotation, shown_y);
  x_printf(2, 26, page, kFrameColour, "Z=%3i Z%1i Z=%4i Press '?' for HELP", DotZAngle, ZRotation, shown_z);
}
