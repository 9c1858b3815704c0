#include "geometry/visibility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geometry/rotate.h"
#include "state/state.h"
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

// Frame after frame, as an object turns a little or all at once, polygons of equal distance
// come out in the order of their numbers, as sorting the list 0, 1, 2, ... stably leaves them.
TEST_F(Visibility, EqualDistancesKeepTheIndexOrderFromFrameToFrame) {
  constexpr int kPolygons = 120;
  NumOfPolygons = kPolygons;
  for (int p = 0; p < kPolygons; p++) {
    Polygon[p].NumOfVertices = 1;
    Polygon[p].vertex[0] = p;
  }
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int frame = 0; frame < 60; frame++) {
    SCOPED_TRACE(frame);
    // Most frames a few polygons move a step, now and then all move anywhere; few distinct
    // depths, so many ties.
    if (frame % 10 == 0) {
      for (int p = 0; p < kPolygons; p++)
        DotObject[p].sz = static_cast<int16_t>(-1000 - static_cast<int>(next() % 8));
    } else {
      for (int k = 0; k < 3; k++)
        DotObject[next() % kPolygons].sz += static_cast<int16_t>(next() % 2 ? 1 : -1);
    }
    SortPolygons();
    std::vector<int> expected(kPolygons);
    for (int p = 0; p < kPolygons; p++) expected[p] = p;
    std::stable_sort(expected.begin(), expected.end(),
                     [](int a, int b) { return Polygon[a].distance < Polygon[b].distance; });
    ASSERT_EQ(std::vector<int>(PolygonOrderList, PolygonOrderList + kPolygons), expected);
  }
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
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec ObjectPoint(int dot) {
  return {DotObject[dot].ox / 65536.0, DotObject[dot].oy / 65536.0, DotObject[dot].oz / 65536.0};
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

// Which faces face the eye, from how tools/make_objects.py builds each object. A face whose
// plane lies h from the centre is seen from the eye at (0, 0, 1024) when the world z of its
// outward normal exceeds h / 1024. The normal's world z after the X turn (angle a) and the
// Y turn (angle b) is nx sin b + (ny cos a - nz sin a) cos b; the Z turn does not change it.
struct SampleView {
  const char* name;
  int x, y, z;            // DotXAngle, DotYAngle, DotZAngle
  std::set<int> visible;  // faces that must be visible; every other face must not be
};

void Look(int x, int y, int z) {
  DotXAngle = x;
  DotYAngle = y;
  DotZAngle = z;
  RotateDots();
  CheckForVisibility();
}

// Visible faces of one view, identified by name(p) for polygon p.
std::set<int> VisibleFaces(const SampleView& view, const std::function<int(int)>& name) {
  Look(view.x, view.y, view.z);
  std::set<int> seen;
  for (int p = 0; p < NumOfPolygons; p++)
    if (Polygon[p].visible == 1) seen.insert(name(p));
  return seen;
}

// The cube's sides by colour: +ox blue (12), -ox yellow (4), +oy red (2), -oy green (3),
// +oz light grey (15), -oz purple (7); each lies 100 from the centre, so a side shows when
// its normal's world z exceeds 0.098.
TEST_F(SampleObjects, CubeShowsTheSidesTurnedToTheEye) {
  enum { kLeft = 12, kRight = 4, kFront = 2, kBack = 3, kTop = 15, kBottom = 7 };
  const SampleView views[] = {
      {"front", 0, 0, 0, {kFront}},
      {"x 90: the bottom", 180, 0, 0, {kBottom}},
      {"x 270: the top", 540, 0, 0, {kTop}},
      {"y 90: the +ox side", 0, 180, 0, {kLeft}},
      {"y 180: the back", 0, 360, 0, {kBack}},
      {"y 270: the -ox side", 0, 540, 0, {kRight}},
      {"z 90 turns the front in its plane", 0, 0, 180, {kFront}},
      // z = .707 nx + .5 ny - .5 nz: +ox .71, +oy .5, -oz .5.
      {"x 45, y 45", 90, 90, 0, {kLeft, kFront, kBottom}},
      {"x 45, y 45, z 90", 90, 90, 180, {kLeft, kFront, kBottom}},
      // z = -.866 nx + .433 ny - .25 nz: -ox .87, +oy .43, -oz .25.
      {"x 30, y 300, z 50", 60, 600, 100, {kRight, kFront, kBottom}},
      {"x 30, y 300, z 250", 60, 600, 500, {kRight, kFront, kBottom}},
  };
  ASSERT_TRUE(LoadSampleObject("cube.k10"));
  ASSERT_EQ(NumOfPolygons, 6);
  for (const SampleView& view : views) {
    SCOPED_TRACE(view.name);
    EXPECT_EQ(VisibleFaces(view, [](int p) { return Polygon[p].color; }), view.visible);
  }
}

// The house's faces in the order they are made: 0 front gable (+oy, 90 out), 1 back gable,
// 2 wall toward +ox (120 out), 3 wall toward -ox, 4 roof over +ox (normal (.504, 0, .864),
// 129.6 out), 5 roof over -ox, 6 floor (-oz, 80 out).
TEST_F(SampleObjects, HouseShowsTheFacesTurnedToTheEye) {
  const SampleView views[] = {
      {"front", 0, 0, 0, {0}},
      {"x 270: both roofs", 540, 0, 0, {4, 5}},
      {"y 90: the +ox wall and roof", 0, 180, 0, {2, 4}},
      // .707 nx + .5 ny - .5 nz: front .5, +ox wall .71, floor .5; the +ox roof -.08.
      {"x 45, y 45, z 200", 90, 90, 400, {0, 2, 6}},
      // .5 ny + .866 nz: front .5, both roofs .75.
      {"x 300, z 100", 600, 0, 200, {0, 4, 5}},
  };
  ASSERT_TRUE(LoadSampleObject("house.k10"));
  ASSERT_EQ(NumOfPolygons, 7);
  for (const SampleView& view : views) {
    SCOPED_TRACE(view.name);
    EXPECT_EQ(VisibleFaces(view, [](int p) { return p; }), view.visible);
  }
}

// The letters are extruded 28 toward and away from the viewer: every face on oy = +28 shows
// from the front and none on oy = -28, and the other way round from behind.
TEST_F(SampleObjects, LettersShowTheirFrontFromTheFrontAndTheirBackFromBehind) {
  enum { kFrontFace = 1, kBackFace = 2, kWall = 3 };
  ASSERT_TRUE(LoadSampleObject("kob.k10"));
  auto side = [](int p) {
    bool front = true, back = true;
    for (int k = 0; k < Polygon[p].NumOfVertices; k++) {
      front = front && DotObject[Polygon[p].vertex[k]].oy == 28 * 65536;
      back = back && DotObject[Polygon[p].vertex[k]].oy == -28 * 65536;
    }
    return front ? kFrontFace : back ? kBackFace : kWall;
  };
  const struct {
    const char* name;
    int y, z;
    int shown, hidden;
  } views[] = {{"front", 0, 0, kFrontFace, kBackFace},
               {"behind", 360, 0, kBackFace, kFrontFace},
               {"front, z 30", 0, 60, kFrontFace, kBackFace}};
  for (const auto& view : views) {
    SCOPED_TRACE(view.name);
    Look(0, view.y, view.z);
    int faces = 0;
    for (int p = 0; p < NumOfPolygons; p++) {
      if (side(p) == view.shown) {
        EXPECT_EQ(Polygon[p].visible, 1) << "polygon " << p;
        faces++;
      }
      if (side(p) == view.hidden) {
        EXPECT_EQ(Polygon[p].visible, 0) << "polygon " << p;
      }
    }
    EXPECT_GT(faces, 20);
  }
}

// The ship's nose points along +ox and its rear faces -ox: turned 90 degrees about y, the
// six faces of the nose cone (made first) face the eye; turned 270, the six of the rear fan
// (made last) do, and the nose faces away.
TEST_F(SampleObjects, ShipShowsItsNoseOrItsRearWhenTurnedToTheEye) {
  ASSERT_TRUE(LoadSampleObject("ship.k10"));
  const int last = NumOfPolygons - 1;
  const struct {
    const char* name;
    int x, y, z;
    bool nose;
  } views[] = {
      {"y 90", 0, 180, 0, true}, {"y 270", 0, 540, 0, false}, {"x 20, y 90, z 60", 40, 180, 120, true}};
  for (const auto& view : views) {
    SCOPED_TRACE(view.name);
    Look(view.x, view.y, view.z);
    for (int k = 0; k < 6; k++) {
      EXPECT_EQ(Polygon[k].visible, view.nose ? 1 : 0) << "nose face " << k;
      EXPECT_EQ(Polygon[last - k].visible, view.nose ? 0 : 1) << "rear face " << last - k;
    }
  }
}
