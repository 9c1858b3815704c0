#include "render/wireframe.h"

#include "platform/dos/xlib.h"
#include "render/colours.h"
#include "render/overlays.h"
#include "state/state.h"

namespace {

// The closed outline: one line per edge, the last back to vertex 0. One vertex gives its
// pixel, two the same segment twice. An edge to an index outside the dot slots is left out.
void DrawOutline(const PolygonTYPE& polygon, int colour) {
  const int n = polygon.NumOfVertices < kMaxVertices ? polygon.NumOfVertices : kMaxVertices;
  if (n < 1) return;
  int last = polygon.vertex[0];
  for (int j = 1; j <= n; j++) {
    const int next = polygon.vertex[j < n ? j : 0];
    if (IsDotSlot(last) && IsDotSlot(next))
      x_line(DotObject[last].sx, DotObject[last].sy, DotObject[next].sx, DotObject[next].sy, colour,
             HiddenPageOffs);
    last = next;
  }
}

}  // namespace

void DrawWireframes() {
  x_rect_fill(0, 0, 320, 240, HiddenPageOffs, kBackgroundColour);

  for (int i = 0; i < NumOfPolygons; i++) DrawOutline(Polygon[i], kFrameColour);
  if (NumOfPolygons >= 1 && CurrentPolygon >= 0 && CurrentPolygon < kMaxPolygons)
    DrawOutline(Polygon[CurrentPolygon], PolygonHighlighting == 1 ? kCurrentOutlineColour : kFrameColour);

  DrawDotOverlays();
}
