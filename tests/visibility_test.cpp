#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/state.h"
#include "geometry/rotate.h"
#include "geometry/visibility.h"
#include "tests/test_support.h"

namespace {

struct Screen {
  int x, y;
};

// A polygon whose first vertices sit at the given screen positions (dots 10, 11, 12, ...).
void ScreenPolygon(int p, const std::vector<Screen>& corners) {
  Polygon[p].NumOfVertices = static_cast<int>(corners.size());
  for (size_t k = 0; k < corners.size(); k++) {
    const int dot = 10 + static_cast<int>(k);
    DotObject[dot].sx = static_cast<int16_t>(corners[k].x);
    DotObject[dot].sy = static_cast<int16_t>(corners[k].y);
    Polygon[p].vertex[k] = dot;
  }
}

// A polygon over dots whose depths are given (dots 20, 21, ...).
void DepthPolygon(int p, const std::vector<int>& depths) {
  static int next_dot = 20;
  Polygon[p].NumOfVertices = static_cast<int>(depths.size());
  for (size_t k = 0; k < depths.size(); k++) {
    const int dot = next_dot++ % kMaxDots;
    DotObject[dot].sz = static_cast<int16_t>(depths[k]);
    Polygon[p].vertex[k] = dot;
  }
}

}  // namespace

class Visibility : public EditorTest {};

TEST_F(Visibility, DistanceIsTheMeanOfNearestAndFarthestVertex) {
  struct Case {
    const char* name;
    std::vector<int> depths;
    int distance;
  };
  const Case cases[] = {
      {"three depths", {-1100, -1000, -900}, -1000},
      {"odd sum truncates toward zero", {-1001, -1000}, -1000},
      {"one vertex", {-950}, -950},
      {"no vertices", {}, 0},
      {"vertex order does not matter", {-700, -1300, -1000, -800}, -1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NumOfPolygons = 1;
    DepthPolygon(0, c.depths);
    Polygon[0].distance = 12345;
    SortPolygons();
    EXPECT_EQ(Polygon[0].distance, c.distance);
  }
}

TEST_F(Visibility, SortPutsTheFarthestFirstAndLeavesTheRestOfTheList) {
  const std::vector<int> depths = {-900, -1000, -1200, -800, -1100, -950};
  NumOfPolygons = static_cast<int>(depths.size());
  for (int p = 0; p < NumOfPolygons; p++) DepthPolygon(p, {depths[p]});
  PolygonOrderList[NumOfPolygons] = -7;
  SortPolygons();
  const std::vector<int> expected = {2, 4, 1, 5, 0, 3};
  for (int k = 0; k < NumOfPolygons; k++) EXPECT_EQ(PolygonOrderList[k], expected[k]) << k;
  EXPECT_EQ(PolygonOrderList[NumOfPolygons], -7);
}

TEST_F(Visibility, CompareOrdersByDistanceOnly) {
  Polygon[0].distance = -1000;
  Polygon[1].distance = -900;
  Polygon[2].distance = -1000;
  const int a = 0, b = 1, c = 2;
  EXPECT_EQ(ComparePolygons(&a, &b), -1);
  EXPECT_EQ(ComparePolygons(&b, &a), 1);
  EXPECT_EQ(ComparePolygons(&a, &c), 0);
}

TEST_F(Visibility, CounterClockwiseOnTheScreenFacesTheEye) {
  struct Case {
    const char* name;
    std::vector<Screen> corners;
    int visible;
  };
  const Case cases[] = {
      {"small, counter-clockwise", {{160, 136}, {160, 133}, {157, 136}}, 1},
      {"small, clockwise", {{160, 136}, {157, 136}, {160, 133}}, 0},
      {"products beyond 16 bits", {{0, 0}, {0, 200}, {200, 0}}, 1},
      {"products beyond 16 bits, clockwise", {{0, 0}, {200, 0}, {0, 200}}, 0},
      {"products beyond 32 bits", {{-32768, -32768}, {-32768, 32767}, {32767, -32768}}, 1},
      {"products beyond 32 bits, clockwise", {{-32768, -32768}, {32767, -32768}, {-32768, 32767}}, 0},
      {"collinear", {{10, 10}, {20, 20}, {30, 30}}, 0},
      {"two on one pixel", {{10, 10}, {10, 10}, {30, 50}}, 0},
      {"only the first three count", {{160, 136}, {160, 133}, {157, 136}, {300, 300}, {0, 5}}, 1},
      {"two vertices", {{0, 0}, {0, 200}}, 0},
      {"one vertex", {{0, 0}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The slots past the vertex count hold a triangle that would be visible.
    ScreenPolygon(0, {{0, 0}, {0, 200}, {200, 0}});
    ScreenPolygon(0, c.corners);
    NumOfPolygons = 1;
    Polygon[0].visible = 7;
    CheckForVisibility();
    EXPECT_EQ(Polygon[0].visible, c.visible);
  }
}

TEST_F(Visibility, VertexOutsideTheDotSlotsIsNeitherReadNorVisible) {
  ScreenPolygon(0, {{160, 136}, {160, 133}, {157, 136}});
  Polygon[0].vertex[2] = -1;
  Polygon[0].NumOfVertices = 3;
  NumOfPolygons = 1;
  CheckForVisibility();
  SortPolygons();
  EXPECT_EQ(Polygon[0].visible, 0);
}

// --- The sample objects ------------------------------------------------------------------

namespace {

const char* const kSamples[] = {"kob.k10", "cube.k10", "house.k10", "ship.k10"};

struct Vec {
  double x, y, z;
};
Vec Minus(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(Vec a) { return std::sqrt(Dot(a, a)); }

Vec ObjectPoint(int dot) {
  return {DotObject[dot].ox / 65536.0, DotObject[dot].oy / 65536.0, DotObject[dot].oz / 65536.0};
}
Vec WorldPoint(int dot) {
  return {DotObject[dot].wx / 65536.0, DotObject[dot].wy / 65536.0, DotObject[dot].wz / 65536.0};
}

// Twice the area of the triangle in pixels, projected without rounding.
double ScreenArea(Vec a, Vec b, Vec c) {
  const double depth = Depth / 65536.0;
  auto project = [depth](Vec v) { return Vec{256 * v.x / (v.z - depth), 256 * v.y / (v.z - depth), 0}; };
  return Cross(Minus(project(b), project(a)), Minus(project(c), project(a))).z;
}

}  // namespace

class SampleObjects : public EditorTest {};

TEST_F(SampleObjects, AreClosedSolidsWithOutwardFaces) {
  for (const char* name : kSamples) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(LoadSampleObject(name));
    std::map<std::pair<int, int>, int> edges;
    double volume6 = 0;
    for (int p = 0; p < NumOfPolygons; p++) {
      const PolygonTYPE& polygon = Polygon[p];
      ASSERT_GE(polygon.NumOfVertices, 3);
      EXPECT_GE(polygon.color, 1);
      EXPECT_LE(polygon.color, 15);
      const int n = polygon.NumOfVertices;
      for (int k = 0; k < n; k++) edges[{polygon.vertex[k], polygon.vertex[(k + 1) % n]}]++;
      for (int k = 1; k + 1 < n; k++)
        volume6 += Dot(ObjectPoint(polygon.vertex[0]),
                       Cross(ObjectPoint(polygon.vertex[k]), ObjectPoint(polygon.vertex[k + 1])));
    }
    // Closed and consistently wound: every edge is run once each way.
    for (const auto& [edge, count] : edges) {
      EXPECT_EQ(count, 1) << edge.first << "-" << edge.second;
      EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
    }
    EXPECT_GT(volume6, 0) << "faces wound inward";
  }
}

TEST_F(SampleObjects, ExactlyTheFacesTurnedToTheEyeAreVisible) {
  struct Angles {
    int x, y, z;
  };
  const Angles views[] = {{0, 0, 0},     {0, 360, 0},   {0, 180, 0},   {0, 540, 0},  {540, 0, 0},
                          {180, 0, 0},   {60, 40, 0},   {100, 600, 30}, {300, 250, 500}, {650, 80, 200}};
  for (const char* name : kSamples) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(LoadSampleObject(name));
    for (const Angles& view : views) {
      SCOPED_TRACE(testing::Message() << "angles " << view.x << " " << view.y << " " << view.z);
      DotXAngle = view.x;
      DotYAngle = view.y;
      DotZAngle = view.z;
      RotateDots();
      CheckForVisibility();
      const Vec eye = {0, 0, Depth / 65536.0};
      int checked = 0;
      for (int p = 0; p < NumOfPolygons; p++) {
        const PolygonTYPE& polygon = Polygon[p];
        const Vec p1 = WorldPoint(polygon.vertex[0]);
        const Vec p2 = WorldPoint(polygon.vertex[1]);
        const Vec p3 = WorldPoint(polygon.vertex[2]);
        // The rotation mirrors the object's axes, so the outward normal is the negated cross.
        Vec normal = Cross(Minus(p1, p2), Minus(p1, p3));
        normal = {-normal.x, -normal.y, -normal.z};
        const Vec to_eye = Minus(eye, p1);
        const double facing = Dot(normal, to_eye) / (Length(normal) * Length(to_eye));
        // Nearly edge-on, or so thin on the screen that rounding to pixels decides.
        if (std::fabs(facing) < 0.1 || std::fabs(ScreenArea(p1, p2, p3)) < 20) continue;
        checked++;
        EXPECT_EQ(Polygon[p].visible, facing > 0 ? 1 : 0) << "polygon " << p;
      }
      EXPECT_GT(checked, 0);
    }
  }
}
