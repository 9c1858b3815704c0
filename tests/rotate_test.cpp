#include <gtest/gtest.h>

#include "core/state.h"
#include "geometry/rotate.h"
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
      {"advances by 4", 1, 0, 4},
      {"716 wraps to 0", 1, 716, 0},
      {"718 wraps to 2", 1, 718, 2},
      {"switch off", 0, 100, 100},
      {"switch 2 is not on", 2, 100, 100},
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
