/*
 * Draws wireframes into the hidden page and reads the pixels back to check colours, counts and
 * clipping. The tests set the editor's global polygons and dots directly, call DrawWireframes,
 * then look at page memory. Corners are written as ready screen coordinates, so no projection
 * takes part, and expected pixels can be worked out by hand.
 */
#include "render/wireframe.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/dos/xlib.h"
#include "platform/machine/machine.h"
#include "state/state.h"
#include "tests/test_support.h"

namespace {

struct Screen {
  int x, y;
};

uint8_t Pixel(int x, int y) { return PageMemory(HiddenPageOffs)[y * kPageWidth + x]; }

// Puts the corners in consecutive dots from first_dot on, so polygons given separate ranges never
// overwrite each other's corners. Coordinates must fit in int16_t.
void ScreenPolygon(int p, int first_dot, const std::vector<Screen>& corners) {
  Polygon[p].NumOfVertices = static_cast<int>(corners.size());
  for (size_t k = 0; k < corners.size(); k++) {
    DotObject[first_dot + k].sx = static_cast<int16_t>(corners[k].x);
    DotObject[first_dot + k].sy = static_cast<int16_t>(corners[k].y);
    Polygon[p].vertex[k] = first_dot + static_cast<int>(k);
  }
}

int Count(int colour) {
  int count = 0;
  const uint8_t* mem = PageMemory(HiddenPageOffs);
  for (int i = 0; i < kPageSize; i++) count += mem[i] == colour;
  return count;
}

}  // namespace

class Wireframe : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // Two triangles sharing the edge (100,100)-(100,200); the second is wound clockwise.
    NumOfPolygons = 2;
    ScreenPolygon(0, 0, {{100, 100}, {100, 200}, {50, 150}});
    ScreenPolygon(1, 3, {{100, 100}, {100, 200}, {150, 150}});
    CurrentPolygon = 1;
  }
};

TEST_F(Wireframe, OutlinesEveryPolygonAndTheCurrentOneOnTop) {
  struct Case {
    const char* name;
    int highlighting, current_colour;
  };
  for (const Case& c : {Case{"highlighting on", 1, 10}, Case{"highlighting off", 0, 15}}) {
    SCOPED_TRACE(c.name);
    PolygonHighlighting = c.highlighting;
    DrawWireframes();
    // Halfway along the diagonal from (100,100) to (50,150).
    EXPECT_EQ(Pixel(75, 125), 15);                 // edge of polygon 0 only
    EXPECT_EQ(Pixel(125, 125), c.current_colour);  // edge of the clockwise current polygon
    EXPECT_EQ(Pixel(100, 150), c.current_colour);  // shared edge, redrawn by the current one
    EXPECT_EQ(Pixel(75, 150), 0);                  // inside: outlines only
  }
}

TEST_F(Wireframe, ClearsTheWholePage) {
  // A nonzero fill first, so any pixel the drawing fails to clear lowers the count of zeros.
  x_rect_fill(0, 0, 320, 240, HiddenPageOffs, 9);
  NumOfPolygons = 0;
  DrawWireframes();
  EXPECT_EQ(Count(0), kPageSize);
}

TEST_F(Wireframe, ShortPolygons) {
  struct Case {
    const char* name;
    std::vector<Screen> corners;
    int pixels;
  };
  const Case cases[] = {
      {"one vertex is one pixel", {{200, 120}}, 1},
      {"two vertices are one line", {{200, 120}, {210, 120}}, 11},
      {"no vertices draw nothing", {}, 0},
  };
  // With highlighting off the current polygon is drawn in 15, the colour counted below.
  PolygonHighlighting = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NumOfPolygons = 1;
    CurrentPolygon = 0;
    ScreenPolygon(0, 10, c.corners);
    DrawWireframes();
    EXPECT_EQ(Count(15), c.pixels);
  }
}

// CurrentPolygon is still 1 from SetUp and that triangle's corners are still stored, so a
// highlight drawn without checking NumOfPolygons would show up as colour 10.
TEST_F(Wireframe, NoPolygonsMeansNoHighlightButOverlaysStill) {
  NumOfPolygons = 0;
  PolygonHighlighting = 1;
  NumbersVisible = DotsVisible = 1;
  NumOfDots = 1;
  DotObject[0].sx = 200;
  DotObject[0].sy = 60;
  DrawWireframes();
  EXPECT_EQ(Count(10), 0);
  EXPECT_EQ(Pixel(200, 60), 4);
  NumbersVisible = 1;
  DotsVisible = 0;
  DrawWireframes();
  EXPECT_TRUE(PageShowsText(HiddenPageOffs, 200, 60, 14, "0"));
}

TEST_F(Wireframe, LinesOffThePageWriteNothingOutsideIt) {
  // The corners span the whole int16_t range: the first edge is 65535 wide, a difference that
  // needs more than 16 bits.
  ScreenPolygon(0, 0, {{-32768, -32768}, {32767, 100}, {160, 32767}});
  ScreenPolygon(1, 3, {{319, 239}, {400, 239}, {319, 500}});
  NumbersVisible = DotsVisible = 1;
  NumOfDots = 6;
  DotObject[3].color = 11;
  DrawWireframes();
  EXPECT_TRUE(GuardsIntact());
  EXPECT_EQ(Pixel(319, 239), 11);  // the dot in the page's last pixel
}
