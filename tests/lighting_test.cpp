/*
 * Checks how a polygon gets its shade, from dots to normal to colour number. CalculateNormals
 * works from the dots, RotateNormals turns the result by the view angles into normalwz, and
 * CalculateColor turns that into ramp * 16 plus a shade from 0, facing the eye, to 15. The steps
 * pass their results on through the global Polygon array, so they must run in this order. Tests of
 * the last step alone set normalwz by hand.
 */
#include "geometry/lighting.h"

#include <gtest/gtest.h>

#include <vector>

#include "geometry/tables.h"
#include "state/state.h"
#include "tests/test_support.h"

namespace {

struct Point {
  int x, y, z;
};

void PlaceDot(int i, Point p) {
  DotObject[i].ox = p.x * 65536;
  DotObject[i].oy = p.y * 65536;
  DotObject[i].oz = p.z * 65536;
}

// One polygon over dots 0.. in the given order, with the given ramp.
void OnePolygon(const std::vector<Point>& points, int color) {
  // Leaves the normals and the vertex slots past the count as they were, which lets a test plant
  // stale values there.
  int n = 0;
  for (Point p : points) {
    PlaceDot(n, p);
    Polygon[0].vertex[n] = n;
    n++;
  }
  // With no points the object still has one dot, as an object file must.
  NumOfDots = n > 0 ? n : 1;
  NumOfPolygons = 1;
  Polygon[0].NumOfVertices = n;
  Polygon[0].color = color;
}

void ShadeAll() {
  CalculateNormals();
  RotateNormals();
  CalculateColor();
}

}  // namespace

class Lighting : public EditorTest {};

TEST_F(Lighting, LightPointsAtTheEye) {
  EXPECT_EQ(LightSource.x, 0);
  EXPECT_EQ(LightSource.y, 0);
  // This is 1.0 along +z, so a face square to the eye has a normalwz of -65536.
  EXPECT_EQ(LightSource.z, 65536);
}

TEST_F(Lighting, WindingDecidesNormalAndShade) {
  struct Case {
    const char* name;
    Point a, b, c;
    Fixedpoint nx, ny, nz, normalwz;
    int shadedcolor;
  };
  // For the first case (b - a) x (c - a) is (0, 0, 10) x (10, 0, 0) = (0, 100, 0), a unit normal
  // along +y. Swapping b and c flips it, and the shade goes from 3 * 16 + 0 to 3 * 16 + 15.
  const Case cases[] = {
      {"turned to the eye", {0, 10, 0}, {0, 10, 10}, {10, 10, 0}, 0, 65536, 0, -65536, 48},
      {"turned away", {0, 10, 0}, {10, 10, 0}, {0, 10, 10}, 0, -65536, 0, 65536, 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnePolygon({c.a, c.b, c.c}, 3);
    ShadeAll();
    EXPECT_EQ(Polygon[0].normalox, c.nx);
    EXPECT_EQ(Polygon[0].normaloy, c.ny);
    EXPECT_EQ(Polygon[0].normaloz, c.nz);
    EXPECT_EQ(Polygon[0].normalwz, c.normalwz);
    EXPECT_EQ(Polygon[0].shadedcolor, c.shadedcolor);
  }
}

TEST_F(Lighting, DotProductBandsGiveShades) {
  struct Case {
    Fixedpoint normalwz;
    int shade;
  };
  // Each shade spans 4096: -61441 is still in band 0 and -61440 = -15 * 4096 opens band 1. From
  // -4096 upward, including everything turned away, the shade stays 15.
  const Case cases[] = {
      {-65536, 0}, {-61441, 0}, {-61440, 1}, {-57345, 1}, {-32768, 8}, {-8192, 14},
      {-4097, 14}, {-4096, 15}, {-1, 15},    {0, 15},     {1, 15},     {65536, 15},
  };
  NumOfPolygons = 1;
  Polygon[0].color = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.normalwz);
    Polygon[0].normalwz = c.normalwz;
    CalculateColor();
    EXPECT_EQ(Polygon[0].shadedcolor, 32 + c.shade);
  }
}

TEST_F(Lighting, PolygonsWithoutAPlaneGetADefinedShade) {
  struct Case {
    const char* name;
    std::vector<Point> points;
  };
  // The first three vertices decide the plane. In the first two cases the fourth lies off their
  // point or line, yet must not be used to rescue the normal.
  const Case cases[] = {
      {"coincident first vertices", {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {9, 0, 0}}},
      {"collinear first vertices", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {0, 0, 10}}},
      {"two vertices", {{0, 0, 0}, {10, 0, 0}}},
      {"one vertex", {{0, 0, 0}}},
      {"no vertices", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Leftover garbage in the slots past the vertex count must not be read as dots.
    for (int& v : Polygon[0].vertex) v = 0x7FFF;
    OnePolygon(c.points, 4);
    // Stale normals must be overwritten with zero, not left from an earlier shape.
    Polygon[0].normalox = Polygon[0].normaloy = Polygon[0].normaloz = 12345;
    ShadeAll();
    EXPECT_EQ(Polygon[0].normalox, 0);
    EXPECT_EQ(Polygon[0].normaloy, 0);
    EXPECT_EQ(Polygon[0].normaloz, 0);
    EXPECT_EQ(Polygon[0].shadedcolor, 4 * 16 + 15);  // shaded like a polygon seen edge-on
  }
}

TEST_F(Lighting, VertexOutsideTheDotSlotsGivesNoNormal) {
  OnePolygon({{0, 10, 0}, {0, 10, 10}, {10, 10, 0}}, 3);
  // One past the last slot, so the index must be checked before the dot is read.
  Polygon[0].vertex[1] = kMaxDots;
  ShadeAll();
  EXPECT_EQ(Polygon[0].normaloy, 0);
  EXPECT_EQ(Polygon[0].shadedcolor, 63);
}

TEST_F(Lighting, OnlyXAndYAnglesChangeTheShade) {
  // The normal is (0, 0.8, -0.6), slanted so that a turn about x alters its depth.
  OnePolygon({{0, 0, 0}, {0, 30, 40}, {50, 0, 0}}, 5);
  DotXAngle = 100;
  DotYAngle = 50;
  ShadeAll();
  const int shade = Polygon[0].shadedcolor;
  for (int z : {90, 360, 719}) {
    DotZAngle = z;
    // Angles come in here; the normals in object axes do not depend on them and need no
    // recalculation.
    RotateNormals();
    CalculateColor();
    EXPECT_EQ(Polygon[0].shadedcolor, shade) << "z angle " << z;
  }
  DotXAngle = 200;
  RotateNormals();
  CalculateColor();
  EXPECT_NE(Polygon[0].shadedcolor, shade);
}

TEST_F(Lighting, CameraViewsTurnTheMatchingFaceSquarelyToTheEye) {
  // Each side of the cube is turned to the eye by one of the six camera angles.
  struct Case {
    const char* name;
    int xangle, yangle;
    Point a, b, c;  // the side that must face the eye, wound outward
  };
  // A full turn is 720 steps, so 180 is a quarter turn and 360 shows the back.
  const Case cases[] = {
      {"front", 0, 0, {0, 10, 0}, {0, 10, 10}, {10, 10, 0}},
      {"back", 0, 360, {0, -10, 0}, {10, -10, 0}, {0, -10, 10}},
      {"left", 0, 180, {10, 0, 0}, {10, 10, 0}, {10, 0, 10}},
      {"right", 0, 540, {-10, 0, 0}, {-10, 0, 10}, {-10, 10, 0}},
      {"above", 540, 0, {0, 0, 10}, {10, 0, 10}, {0, 10, 10}},
      {"under", 180, 0, {0, 0, -10}, {0, 10, -10}, {10, 0, -10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnePolygon({c.a, c.b, c.c}, 7);
    DotXAngle = c.xangle;
    DotYAngle = c.yangle;
    ShadeAll();
    // Leaves room for rounding in the rotation while staying well inside band 0.
    EXPECT_LT(Polygon[0].normalwz, -65000);
    EXPECT_EQ(Polygon[0].shadedcolor, 7 * 16);
  }
}

TEST_F(Lighting, ColourNumbersFromFilesWrapAt16Bits) {
  NumOfPolygons = 1;
  Polygon[0].normalwz = -65536;
  struct Case {
    int color, shadedcolor;
  };
  // The product with 16 keeps its low 16 bits, read as signed: 32767 * 16 = 0x7FFF0 leaves 0xFFF0,
  // which is -16, and -32768 * 16 leaves 0.
  const Case cases[] = {{0, 0}, {20, 320}, {-1, -16}, {32767, -16}, {-32768, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color);
    Polygon[0].color = c.color;
    CalculateColor();
    EXPECT_EQ(Polygon[0].shadedcolor, c.shadedcolor);
  }
}
