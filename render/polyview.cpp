#include "render/polyview.h"

#include "core/state.h"
#include "platform/xlib.h"
#include "render/overlays.h"

namespace {

constexpr int kHighlightColour = 5;
constexpr int kPanelRows = 35;

// Colour numbers from files can lie outside the 256 entries of the palette: keep the low byte.
int PaletteIndex(int colour) { return colour & 0xFF; }

// A fan of triangles around vertex 0; fewer than three vertices fill nothing.
void FillPolygon(const PolygonTYPE& polygon, int colour) {
  const int n = polygon.NumOfVertices < kMaxVertices ? polygon.NumOfVertices : kMaxVertices;
  const int first = polygon.vertex[0];
  if (n < 3 || !IsDotSlot(first)) return;
  const DotTYPE& d0 = DotObject[first];
  for (int j = 0; j + 2 < n; j++) {
    const int b = polygon.vertex[j + 1], c = polygon.vertex[j + 2];
    if (!IsDotSlot(b) || !IsDotSlot(c)) continue;
    const DotTYPE& d1 = DotObject[b];
    const DotTYPE& d2 = DotObject[c];
    x_triangle(d0.sx, d0.sy, d1.sx, d1.sy, d2.sx, d2.sy, colour, HiddenPageOffs);
  }
}

}  // namespace

void DrawPolygons() {
  // With the panel off nothing else repaints its band, so clear it here too.
  x_rect_fill(0, InfoPanelOn == 1 ? kPanelRows : 0, 320, 240, HiddenPageOffs, 0);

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
