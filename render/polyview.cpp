#include "render/polyview.h"

#include "platform/dos/xlib.h"
#include "render/colours.h"
#include "render/overlays.h"
#include "state/state.h"

namespace {

constexpr int kPanelRows = 35;

// Colour numbers from files can lie outside the 256 entries of the palette: keep the low byte.
int PaletteIndex(int colour) { return colour & 0xFF; }

// A fan of triangles around vertex 0; fewer than three vertices fill nothing. A vertex
// that names no dot leaves out the triangles it is a corner of.
void FillPolygon(const PolygonTYPE& polygon, int colour) {
  const int n = polygon.NumOfVertices < kMaxVertices ? polygon.NumOfVertices : kMaxVertices;
  const int first = polygon.vertex[0];
  if (n < 3 || !IsDotSlot(first)) return;
  int xs[kMaxVertices], ys[kMaxVertices];
  bool all_dots = true;
  for (int k = 0; k < n; k++) {
    const int v = polygon.vertex[k];
    all_dots = all_dots && IsDotSlot(v);
    xs[k] = IsDotSlot(v) ? DotObject[v].sx : 0;
    ys[k] = IsDotSlot(v) ? DotObject[v].sy : 0;
  }
  if (all_dots) {
    x_fan(xs, ys, n, colour, HiddenPageOffs);
    return;
  }
  for (int j = 0; j + 2 < n; j++)
    if (IsDotSlot(polygon.vertex[j + 1]) && IsDotSlot(polygon.vertex[j + 2]))
      x_triangle(xs[0], ys[0], xs[j + 1], ys[j + 1], xs[j + 2], ys[j + 2], colour, HiddenPageOffs);
}

}  // namespace

void DrawPolygons() {
  // With the panel off nothing else repaints its band, so clear it here too.
  x_rect_fill(0, InfoPanelOn == 1 ? kPanelRows : 0, 320, 240, HiddenPageOffs, kBackgroundColour);

  for (int k = 0; k < NumOfPolygons; k++) {
    const int p = PolygonOrderList[k];
    if (p < 0 || p >= kMaxPolygons) continue;
    const PolygonTYPE& polygon = Polygon[p];
    if (polygon.visible != 1) continue;
    const bool highlighted = polygon.Highlighted == 1 && PolygonHighlighting == 1;
    FillPolygon(polygon, highlighted ? kHighlightColour : PaletteIndex(polygon.shadedcolor));
  }

  DrawDotOverlays();
}
