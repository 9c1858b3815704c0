/*
 * Issues driver calls through mouse_int33 and checks both the returned registers and the counters
 * kept in the global machine. Input comes either from backend.PushMouse, whose entries button
 * reads use up one at a time, or straight from AddMouseMotion and SetMouseButtons. The fixture
 * installs a scripted backend and resets the machine before each test, then uninstalls the
 * backend, because both are shared global state.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/dos/mouse.h"
#include "platform/headless/headless.h"
#include "platform/machine/machine.h"

namespace {

class PlatformMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallBackend(&backend);
    ResetMachine();
  }
  void TearDown() override { InstallBackend(nullptr); }

  static int Buttons() {
    int bx = -1, cx = -1, dx = -1;
    mouse_int33(3, &bx, &cx, &dx);
    return bx;
  }

  HeadlessBackend backend;
};

TEST_F(PlatformMouse, ResetReportsTheDriverAndClearsItsState) {
  struct Case {
    bool present;
    int ax;
  };
  for (const auto& c : {Case{true, -1}, Case{false, 0}}) {
    SCOPED_TRACE(c.present);
    machine.mouse_present = c.present;
    AddMouseMotion(5, 7);
    SetMouseButtons(1);
    int bx = -5;
    EXPECT_EQ(mouse_int33(0, &bx, nullptr, nullptr), c.ax);
    EXPECT_EQ(machine.mouse_dx, 0);
    EXPECT_EQ(machine.mouse_dy, 0);
    EXPECT_EQ(machine.mouse_latched, 0);
    EXPECT_EQ(machine.mouse_buttons, 0);
  }
  // The last case left mouse_present false, hence 0 rather than -1.
  EXPECT_EQ(mouse_int33(0, nullptr, nullptr, nullptr), 0);  // registers may be left out
}

TEST_F(PlatformMouse, AClickEndingBeforeTheReadStillCounts) {
  // Down and up between two reads, as one poll of the window delivers them.
  SetMouseButtons(1);
  // The release must not erase the unread press; both scripted entries hold no buttons, so the 1
  // can come from nowhere else.
  SetMouseButtons(0);
  backend.PushMouse(0, 0, 0);
  backend.PushMouse(0, 0, 0);
  EXPECT_EQ(Buttons(), 1);
  EXPECT_EQ(Buttons(), 0);  // seen once, then gone
}

TEST_F(PlatformMouse, ButtonsReadAsHeldThroughTheScript) {
  struct Step {
    int buttons, read;
  };
  // Going from 3 to 2 drops one button while the other stays down, so an earlier press must not
  // linger.
  const Step steps[] = {{0, 0}, {1, 1}, {1, 1}, {3, 3}, {2, 2}, {0, 0}, {4, 4}, {0, 0}};
  for (const auto& s : steps) backend.PushMouse(0, 0, s.buttons);
  for (const auto& s : steps) EXPECT_EQ(Buttons(), s.read);
  EXPECT_TRUE(backend.mouse.empty());
}

TEST_F(PlatformMouse, MotionCountsAddUpAndResetOnRead) {
  backend.PushMouse(3, -2, 0);
  backend.PushMouse(-10, 40, 0);
  // These reads pull the scripted motion into the counters: 3 - 10 = -7 and -2 + 40 = 38.
  Buttons();
  Buttons();
  EXPECT_FALSE(backend.mouse_captured);
  int cx = 0, dx = 0;
  EXPECT_EQ(mouse_int33(0x0B, nullptr, &cx, &dx), 0x0B);
  EXPECT_EQ(cx, -7);
  EXPECT_EQ(dx, 38);
  EXPECT_TRUE(backend.mouse_captured);  // reading motion holds the mouse in the window
  mouse_int33(0x0B, nullptr, &cx, &dx);
  EXPECT_EQ(cx, 0);
  EXPECT_EQ(dx, 0);
  // A read without registers still takes the counts.
  AddMouseMotion(9, 9);
  mouse_int33(0x0B, nullptr, nullptr, nullptr);
  EXPECT_EQ(machine.mouse_dx, 0);
}

TEST_F(PlatformMouse, CountersWrapInsteadOfOverflowing) {
  AddMouseMotion(INT_MAX, INT_MIN);
  // One step past each limit: INT_MAX + 1 becomes INT_MIN, and INT_MIN - 1 becomes INT_MAX.
  AddMouseMotion(1, -1);
  EXPECT_EQ(machine.mouse_dx, INT_MIN);
  EXPECT_EQ(machine.mouse_dy, INT_MAX);
}

TEST_F(PlatformMouse, PollingWithAnEmptyScriptFailsInsteadOfHanging) {
  int bx;
  try {
    mouse_int33(3, &bx, nullptr, nullptr);
    FAIL();
  } catch (const ScriptExhausted& e) {
    EXPECT_NE(std::string(e.what()).find("no more mouse input"), std::string::npos);
  }
}

}  // namespace
