#include "geometry/rotate.h"

#include <gtest/gtest.h>

#include <cmath>

#include "state/state.h"
#include "tests/test_support.h"

namespace {

constexpr Fixedpoint kOne = 65536;

class Rotate : public EditorTest {
 protected:
  void Place(Fixedpoint ox, Fixedpoint oy, Fixedpoint oz) {
    DotObject[0].ox = ox;
    DotObject[0].oy = oy;
    DotObject[0].oz = oz;
  }
};

struct ProjectionCase {
  const char* name;
  int xangle, yangle;
  Fixedpoint ox, oy, oz;
  int sx, sy, sz;
  int zangle = 0;
};

// Dot 0 placed and projected at the case's angles, with Depth 1024.0.
template <size_t N>
void ExpectProjections(const ProjectionCase (&cases)[N]) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DotXAngle = c.xangle;
    DotYAngle = c.yangle;
    DotZAngle = c.zangle;
    DotObject[0].ox = c.ox;
    DotObject[0].oy = c.oy;
    DotObject[0].oz = c.oz;
    RotateDots();
    EXPECT_EQ(DotObject[0].sx, c.sx);
    EXPECT_EQ(DotObject[0].sy, c.sy);
    EXPECT_EQ(DotObject[0].sz, c.sz);
  }
}

TEST_F(Rotate, ProjectsThroughTheCentre) {
  const ProjectionCase cases[] = {
      {"origin", 0, 0, 0, 0, 0, 160, 136, -1024},
      {"left", 0, 0, 100 * kOne, 0, 0, 135, 136, -1024},
      {"right", 0, 0, -100 * kOne, 0, 0, 185, 136, -1024},
      {"up", 0, 0, 0, 0, 100 * kOne, 160, 111, -1024},
      {"toward the viewer", 0, 0, 0, 100 * kOne, 0, 160, 136, -924},
      {"+1.0 floors to the left", 0, 0, kOne, 0, 0, 159, 136, -1024},
      {"-1.0 floors to the centre", 0, 0, -kOne, 0, 0, 160, 136, -1024},
      {"x turned 90 degrees", 180, 0, 0, 100 * kOne, 0, 160, 111, -1024},
      {"y turned 90 degrees, depth floors", 0, 180, 100 * kOne, 0, 0, 160, 136, -925},
      {"y turned 90 degrees, oy to the right", 0, 180, 0, 100 * kOne, 0, 184, 136, -1024},
      {"z turned 90 degrees, left goes up", 0, 0, 100 * kOne, 0, 0, 160, 111, -1024, 180},
      {"z turned 90 degrees, up goes right", 0, 0, 0, 0, 100 * kOne, 184, 136, -1024, 180},
  };
  ExpectProjections(cases);
}

// All three turns at once, at quarter turns where cosine is 0 and sine is +-65535, worked
// out by hand. For the first row, with dot (100, 200, 300) and every angle at 90 degrees:
//   X step: wz = -300 x 65535 = -19660500, wy = 200 x 65535 = 13107000, wx = 6553600;
//   Y step: wx = -floor(-19660500 x 65535 / 65536) = 19660201, wz = 100 x 65535 = 6553500;
//   Z step: wx = -floor(13107000 x 65535 / 65536) = -13106800,
//           wy = floor(19660201 x 65535 / 65536) = 19659901.
// Taking the Z turn before the Y turn would give (19660201, 6553500, -13106601) instead.
TEST_F(Rotate, ThreeTurnsApplyXThenYThenZ) {
  struct Case {
    const char* name;
    int xangle, yangle, zangle;
    Fixedpoint ox, oy, oz;
    Fixedpoint wx, wy, wz;
    int sx, sy, sz;
  };
  const Case cases[] = {
      {"90, 90, 90", 180, 180, 180, 100 * kOne, 200 * kOne, 300 * kOne, -13106800, 19659901, 6553500, 215, 52,
       -925},
      {"90, 90, 270", 180, 180, 540, 100 * kOne, 200 * kOne, 300 * kOne, 13106801, -19659902, 6553500, 104,
       219, -925},
      {"270, 180, 90", 540, 360, 180, 100 * kOne, 200 * kOne, 300 * kOne, 13106801, -6553401, -19660201, 121,
       155, -1324},
      {"90, 270, 180", 180, 540, 360, -50 * kOne, 120 * kOne, -30 * kOne, -1965992, -7864081, 3276750, 167,
       167, -975},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DotXAngle = c.xangle;
    DotYAngle = c.yangle;
    DotZAngle = c.zangle;
    Place(c.ox, c.oy, c.oz);
    RotateDots();
    EXPECT_EQ(DotObject[0].wx, c.wx);
    EXPECT_EQ(DotObject[0].wy, c.wy);
    EXPECT_EQ(DotObject[0].wz, c.wz);
    EXPECT_EQ(DotObject[0].sx, c.sx);
    EXPECT_EQ(DotObject[0].sy, c.sy);
    EXPECT_EQ(DotObject[0].sz, c.sz);
  }
}

// At any angles, the turns written out in floating point: about the object's x axis (oy
// toward oz), then the world's y axis (wx toward -wz), then its z axis (wx toward wy). The
// program's 16.16 steps stay within a few hundredths of a unit and a pixel of it.
TEST_F(Rotate, ThreeTurnsAtAnyAnglesFollowTheTurnsWrittenOut) {
  struct Angles {
    int x, y, z;
  };
  const Angles views[] = {{60, 100, 250}, {30, 450, 610}, {700, 333, 77}, {359, 1, 719}};
  const double dots[][3] = {{100, 200, 300}, {-250.5, 40, 10}, {0, -300, 120}, {499, -499, 499}};
  for (const Angles& v : views) {
    for (const auto& d : dots) {
      SCOPED_TRACE(testing::Message() << "angles " << v.x << " " << v.y << " " << v.z << ", dot " << d[0]
                                      << " " << d[1] << " " << d[2]);
      DotXAngle = v.x;
      DotYAngle = v.y;
      DotZAngle = v.z;
      Place(static_cast<Fixedpoint>(d[0] * kOne), static_cast<Fixedpoint>(d[1] * kOne),
            static_cast<Fixedpoint>(d[2] * kOne));
      RotateDots();
      auto radians = [](int half_degrees) { return half_degrees * M_PI / 360; };
      const double ax = radians(v.x), ay = radians(v.y), az = radians(v.z);
      // About x: wx = ox, wy = oy sin + oz cos, wz = oy cos - oz sin.
      double wx = d[0], wy = d[1] * std::sin(ax) + d[2] * std::cos(ax),
             wz = d[1] * std::cos(ax) - d[2] * std::sin(ax);
      // About y.
      const double yx = wx * std::cos(ay) - wz * std::sin(ay), yz = wx * std::sin(ay) + wz * std::cos(ay);
      wx = yx;
      wz = yz;
      // About z.
      const double zx = wx * std::cos(az) - wy * std::sin(az), zy = wx * std::sin(az) + wy * std::cos(az);
      wx = zx;
      wy = zy;
      EXPECT_NEAR(DotObject[0].wx / 65536.0, wx, 0.05);
      EXPECT_NEAR(DotObject[0].wy / 65536.0, wy, 0.05);
      EXPECT_NEAR(DotObject[0].wz / 65536.0, wz, 0.05);
      const double depth = wz - 1024;
      EXPECT_NEAR(DotObject[0].sx, 160 + 256 * wx / depth, 1.0);
      EXPECT_NEAR(DotObject[0].sy, 136 + 256 * wy / depth, 1.0);
    }
  }
}

TEST_F(Rotate, TurnedWorldCoordinatesKeepTheTableRounding) {
  DotXAngle = 180;
  Place(0, 100 * kOne, 0);
  RotateDots();
  EXPECT_EQ(DotObject[0].wy, 6553500);  // 100.0 x 65535 / 65536, floored
  EXPECT_EQ(DotObject[0].wz, 0);

  DotXAngle = 0;
  DotYAngle = 180;
  Place(100 * kOne, 0, 0);
  RotateDots();
  EXPECT_EQ(DotObject[0].wx, 0);
  EXPECT_EQ(DotObject[0].wz, 6553500);
}

// At the eye the division leaves its domain; the dot still gets a position, deterministic
// and without overflow, and the frame goes on.
TEST_F(Rotate, DotsAtAndAroundTheEye) {
  const ProjectionCase cases[] = {
      {"at the eye", 0, 0, 0, 1024 * kOne, 0, 160, 136, 0},
      {"beside the eye, left", 0, 0, 100 * kOne, 1024 * kOne, 0, 159, 136, 0},
      {"beside the eye, right", 0, 0, -100 * kOne, 1024 * kOne, 0, 160, 136, 0},
      {"one raw unit in front, above", 0, 0, 0, 1024 * kOne - 1, 100 * kOne, 160, 136, -1},
      {"one unit behind", 0, 0, 0, 1025 * kOne, 0, 160, 136, 1},
      {"one unit in front", 0, 0, kOne, 1023 * kOne, 0, -96, 136, -1},
      {"half a unit in front, wraps to 16 bits", 0, 0, 100 * kOne, 1023 * kOne + kOne / 2, 0, 14496, 136, -1},
  };
  ExpectProjections(cases);
}

TEST_F(Rotate, AnglesAdvanceAndWrap) {
  struct Case {
    const char* name;
    int on, start, after;
  } cases[] = {
      {"advances by 4", 1, 0, 4},  {"716 wraps to 0", 1, 716, 0},       {"718 wraps to 2", 1, 718, 2},
      {"switch off", 0, 100, 100}, {"switch 2 is not on", 2, 100, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XRotation = YRotation = ZRotation = c.on;
    DotXAngle = DotYAngle = DotZAngle = c.start;
    RotateDots();
    EXPECT_EQ(DotXAngle, c.after);
    EXPECT_EQ(DotYAngle, c.after);
    EXPECT_EQ(DotZAngle, c.after);
  }
}

TEST_F(Rotate, WithoutDotsOnlyTheAnglesMove) {
  NumOfDots = 0;
  DotObject[0].sx = 7;
  XRotation = 1;
  RotateDots();
  EXPECT_EQ(DotXAngle, 4);
  EXPECT_EQ(DotObject[0].sx, 7);
}

}  // namespace
