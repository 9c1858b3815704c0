#include "render/polyview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/dos/xlib.h"
#include "platform/machine/machine.h"
#include "render/palette.h"
#include "state/state.h"
#include "tests/test_support.h"

namespace {

struct Screen {
  int x, y;
};

uint8_t Pixel(unsigned page, int x, int y) { return PageMemory(page)[y * kPageWidth + x]; }

// Polygon p over fresh dots placed straight at screen positions, ready to be drawn.
void ScreenPolygon(int p, int first_dot, const std::vector<Screen>& corners, int shadedcolor) {
  PolygonTYPE& polygon = Polygon[p];
  polygon.NumOfVertices = static_cast<int>(corners.size());
  for (size_t k = 0; k < corners.size(); k++) {
    DotObject[first_dot + k].sx = static_cast<int16_t>(corners[k].x);
    DotObject[first_dot + k].sy = static_cast<int16_t>(corners[k].y);
    polygon.vertex[k] = first_dot + static_cast<int>(k);
  }
  polygon.visible = 1;
  polygon.shadedcolor = shadedcolor;
  polygon.Highlighted = 0;
  PolygonOrderList[p] = p;
}

std::vector<Screen> RegularPolygon(int n, double radius) {
  std::vector<Screen> corners;
  for (int k = 0; k < n; k++) {
    const double a = 2 * M_PI * k / n;
    corners.push_back({160 + static_cast<int>(std::lround(radius * std::cos(a))),
                       136 - static_cast<int>(std::lround(radius * std::sin(a)))});
  }
  return corners;
}

}  // namespace

class PolygonView : public EditorTest {
 protected:
  int CountPixels(unsigned page, int colour) {
    int count = 0;
    const uint8_t* mem = PageMemory(page);
    for (int i = 0; i < kPageSize; i++) count += mem[i] == colour;
    return count;
  }
};

TEST_F(PolygonView, FillsAFanOfTrianglesAroundVertexZero) {
  for (int n : {3, 4, 25}) {
    SCOPED_TRACE(n);
    const std::vector<Screen> corners = RegularPolygon(n, 95);
    NumOfPolygons = 1;
    ScreenPolygon(0, 0, corners, 33);
    DrawPolygons();
    // The middle of every fan triangle is filled, and nothing beyond the polygon.
    for (int j = 0; j + 2 < n; j++) {
      const int cx = (corners[0].x + corners[j + 1].x + corners[j + 2].x) / 3;
      const int cy = (corners[0].y + corners[j + 1].y + corners[j + 2].y) / 3;
      EXPECT_EQ(Pixel(HiddenPageOffs, cx, cy), 33) << "triangle " << j;
    }
    EXPECT_EQ(Pixel(HiddenPageOffs, 160 + 100, 136), 0);
    EXPECT_EQ(Pixel(HiddenPageOffs, 40, 136), 0);
  }
}

// A dart starting at a base corner: the fan's first triangle is the notch, outside the
// outline, so only a fan around vertex 0 fills it.
TEST_F(PolygonView, ConcavePolygonIsTheUnionOfItsFan) {
  NumOfPolygons = 1;
  ScreenPolygon(0, 0, {{200, 200}, {150, 150}, {100, 200}, {150, 100}}, 33);
  DrawPolygons();
  EXPECT_EQ(Pixel(HiddenPageOffs, 150, 190), 33);  // in the notch
  EXPECT_EQ(Pixel(HiddenPageOffs, 150, 125), 33);  // in the dart's tip
  EXPECT_EQ(Pixel(HiddenPageOffs, 175, 160), 33);  // only the triangle (0, 2, 3) covers this
  EXPECT_EQ(Pixel(HiddenPageOffs, 150, 210), 0);
}

TEST_F(PolygonView, PolygonsOfOneOrTwoVerticesFillNothing) {
  for (int n : {0, 1, 2}) {
    SCOPED_TRACE(n);
    NumOfPolygons = 1;
    ScreenPolygon(0, 0, {{100, 100}, {200, 200}}, 33);
    Polygon[0].NumOfVertices = n;
    Polygon[0].vertex[2] = 2;  // what the slots past the count hold must not matter
    DotObject[2].sx = 100;
    DotObject[2].sy = 200;
    DrawPolygons();
    EXPECT_EQ(CountPixels(HiddenPageOffs, 33), 0);
  }
}

TEST_F(PolygonView, HighlightedPolygonIsMagentaOnlyWhenHighlightingIsOn) {
  struct Case {
    const char* name;
    int highlighted, highlighting, visible, colour;
  };
  const Case cases[] = {
      {"flagged, highlighting on", 1, 1, 1, 5},
      {"flagged, highlighting off", 1, 0, 1, 50},
      {"not flagged, highlighting on", 0, 1, 1, 50},
      {"flagged but facing away", 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NumOfPolygons = 1;
    ScreenPolygon(0, 0, RegularPolygon(4, 50), 50);
    Polygon[0].Highlighted = c.highlighted;
    Polygon[0].visible = c.visible;
    PolygonHighlighting = c.highlighting;
    DrawPolygons();
    EXPECT_EQ(Pixel(HiddenPageOffs, 160, 136), c.colour);
  }
}

TEST_F(PolygonView, NearPolygonCoversFarOneWhateverTheirOrder) {
  // Two squares facing the eye, the far one larger so that it shows around the near one.
  auto square = [](int first_dot, int half, int oy) {
    const int corners[4][2] = {{-half, -half}, {-half, half}, {half, half}, {half, -half}};
    for (int k = 0; k < 4; k++) {
      DotObject[first_dot + k].ox = corners[k][0] * 65536;
      DotObject[first_dot + k].oy = oy * 65536;
      DotObject[first_dot + k].oz = corners[k][1] * 65536;
    }
  };
  for (bool near_first : {true, false}) {
    SCOPED_TRACE(near_first ? "near polygon first" : "near polygon last");
    NumOfDots = 8;
    square(0, 60, 100);    // near
    square(4, 120, -100);  // far
    NumOfPolygons = 2;
    const int near = near_first ? 0 : 1, far = 1 - near;
    Polygon[near] = {};
    Polygon[near].NumOfVertices = 4;
    for (int k = 0; k < 4; k++) Polygon[near].vertex[k] = k;
    Polygon[near].color = 2;
    Polygon[far] = {};
    Polygon[far].NumOfVertices = 4;
    for (int k = 0; k < 4; k++) Polygon[far].vertex[k] = 4 + k;
    Polygon[far].color = 12;
    CalculationNeeded = 1;
    Frames(1);
    EXPECT_EQ(Pixel(VisiblePageOffs, 160, 136), 2 * 16);
    EXPECT_EQ(Pixel(VisiblePageOffs, 160 + 10, 136 - 10), 2 * 16);
    EXPECT_EQ(Pixel(VisiblePageOffs, 160 + 22, 136 + 22), 12 * 16);
  }
}

TEST_F(PolygonView, CubeShowsTheFaceTurnedToEachCameraInItsBrightestShade) {
  ASSERT_TRUE(LoadSampleObject("cube.k10"));
  CalculationNeeded = 1;
  struct Case {
    char key;
    int ramp;
  };
  // The cube's sides: front red, back green, left (+ox) blue, right yellow, top light grey,
  // bottom purple.
  const Case cases[] = {{'f', 2}, {'B', 3}, {'l', 12}, {'R', 4}, {'a', 15}, {'u', 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    backend.PushKeys(std::string("v") + c.key);
    Frames(1);
    for (int dx : {-20, 0, 20})
      for (int dy : {-20, 0, 20})
        EXPECT_EQ(Pixel(VisiblePageOffs, 160 + dx, 136 + dy), c.ramp * 16) << dx << "," << dy;
    EXPECT_EQ(Pixel(VisiblePageOffs, 160 + 60, 136), 0);  // beyond the cube
    // The menu put the editor's own colours back.
    for (int i = 0; i < 768; i++) ASSERT_EQ(machine.palette[i], kob10palette[i]) << i;
  }
}

TEST_F(PolygonView, NumbersAndDotsLieOverThePolygons) {
  NumOfDots = 13;
  for (int i = 0; i < NumOfDots; i++) {
    DotObject[i].sx = 300;
    DotObject[i].sy = 220;
    DotObject[i].color = 11;
  }
  DotObject[0] = {};
  DotObject[0].sx = 150;
  DotObject[0].sy = 130;
  DotObject[0].color = 4;
  DotObject[12].sx = 60;
  DotObject[12].sy = 60;
  NumOfPolygons = 1;
  ScreenPolygon(0, 20, RegularPolygon(4, 60), 50);

  NumbersVisible = 1;
  DrawPolygons();
  EXPECT_TRUE(PageShowsText(HiddenPageOffs, 150, 130, 14, "0"));
  EXPECT_TRUE(PageShowsText(HiddenPageOffs, 60, 60, 14, "12"));

  DotsVisible = 1;
  DrawPolygons();
  EXPECT_EQ(Pixel(HiddenPageOffs, 150, 130), 4);  // the dot sits on its number's first cell
  EXPECT_EQ(Pixel(HiddenPageOffs, 60, 60), 11);
}

TEST_F(PolygonView, WithThePanelOffItsBandIsClearedToo) {
  struct Case {
    int panel;
    int band_colour;
  };
  for (const Case& c : {Case{1, 9}, Case{0, 0}}) {
    SCOPED_TRACE(c.panel);
    x_rect_fill(0, 0, 320, 240, HiddenPageOffs, 9);
    InfoPanelOn = c.panel;
    NumOfPolygons = 0;
    DrawPolygons();
    EXPECT_EQ(CountPixels(HiddenPageOffs, 9), c.band_colour == 9 ? 320 * 35 : 0);
  }
}

TEST_F(PolygonView, ColourNumbersBeyondThePaletteAreReducedToAByte) {
  struct Case {
    int shadedcolor, pixel;
  };
  for (const Case& c : {Case{335, 79}, Case{-16, 240}, Case{256 + 5, 5}}) {
    SCOPED_TRACE(c.shadedcolor);
    NumOfPolygons = 1;
    ScreenPolygon(0, 0, RegularPolygon(4, 50), c.shadedcolor);
    DrawPolygons();
    EXPECT_EQ(Pixel(HiddenPageOffs, 160, 136), c.pixel);
    EXPECT_TRUE(GuardsIntact());
  }
}

TEST_F(PolygonView, NothingIsWrittenOutsideThePage) {
  const std::vector<Screen> corners[] = {
      {{-5000, -5000}, {-5000, 5000}, {5000, 5000}},
      {{160, 136}, {160, 32767}, {32767, 136}},
      {{-32768, 239}, {0, 260}, {319, -32768}},
      {{319, 239}, {319, 400}, {500, 239}},
  };
  NumbersVisible = DotsVisible = 1;
  NumOfPolygons = 4;
  for (int p = 0; p < 4; p++) ScreenPolygon(p, 3 * p, corners[p], 40 + p);
  NumOfDots = 12;
  DrawPolygons();
  EXPECT_TRUE(GuardsIntact());
  // Dots at every edge and beyond, with their numbers.
  const Screen spots[] = {{-8, -8}, {-1, 0},   {319, 239},     {316, 236},
                          {0, 239}, {319, -3}, {32767, 32767}, {-32768, 120}};
  NumOfDots = 8;
  for (int i = 0; i < NumOfDots; i++) {
    DotObject[i].color = 11;
    DotObject[i].sx = static_cast<int16_t>(spots[i].x);
    DotObject[i].sy = static_cast<int16_t>(spots[i].y);
  }
  NumOfPolygons = 0;
  DrawPolygons();
  EXPECT_TRUE(GuardsIntact());
  EXPECT_EQ(Pixel(HiddenPageOffs, 319, 239), 11);
}

// A vertex naming no dot leaves out just the fan triangles it is a corner of. The fan of the
// 80x40 rectangle (100, 100) (100, 140) (140, 140) (180, 140) (180, 100) is three triangles:
//   A = (0, 1, 2), the lower left, rows 100..139 holding x 100 .. y-1: 0 + 1 + ... + 39 = 780;
//   B = (0, 2, 3), between x = y and x = 100 + 2 (y - 100): 0 + 1 + ... + 39 = 780;
//   C = (0, 3, 4), from x = 100 + 2 (y - 100) to 179: 80 + 78 + ... + 2 = 1640;
// each row filled from the ceiling of the left edge up to, not including, the right edge.
TEST_F(PolygonView, VertexOutsideTheDotSlotsLeavesOutItsTriangles) {
  struct Spot {
    int x, y;
    bool filled;
  };
  struct Case {
    const char* name;
    int bad_position;  // which vertex names no dot, or -1 for none
    int bad_index;
    int pixels;
    std::vector<Spot> spots;  // one inside each of A, B and C
  };
  const Case cases[] = {
      {"every vertex a dot", -1, 0, 3200, {{105, 135, true}, {150, 138, true}, {170, 105, true}}},
      {"vertex 0 below the slots", 0, -1, 0, {{105, 135, false}, {150, 138, false}, {170, 105, false}}},
      {"vertex 2 past the slots: C alone",
       2,
       kMaxDots,
       1640,
       {{105, 135, false}, {150, 138, false}, {170, 105, true}}},
      {"vertex 4 far past: A and B",
       4,
       100000,
       1560,
       {{105, 135, true}, {150, 138, true}, {170, 105, false}}},
      {"vertex 1 past the slots: B and C",
       1,
       kMaxDots + 7,
       2420,
       {{105, 135, false}, {150, 138, true}, {170, 105, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NumOfPolygons = 1;
    ScreenPolygon(0, 0, {{100, 100}, {100, 140}, {140, 140}, {180, 140}, {180, 100}}, 33);
    if (c.bad_position >= 0) Polygon[0].vertex[c.bad_position] = c.bad_index;
    DrawPolygons();
    EXPECT_EQ(CountPixels(HiddenPageOffs, 33), c.pixels);
    for (const Spot& spot : c.spots)
      EXPECT_EQ(Pixel(HiddenPageOffs, spot.x, spot.y), spot.filled ? 33 : 0) << spot.x << "," << spot.y;
    // Nothing outside the rectangle.
    EXPECT_EQ(Pixel(HiddenPageOffs, 99, 120), 0);
    EXPECT_EQ(Pixel(HiddenPageOffs, 180, 120), 0);
    EXPECT_EQ(Pixel(HiddenPageOffs, 140, 140), 0);
  }
}
