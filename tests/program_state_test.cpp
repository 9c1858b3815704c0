// The one reset of the program's own state: after it the program is as it is loaded, whatever
// the editing before it left in the state module, the undo history and the recovery mark.
#include "ui/program_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "edit/history.h"
#include "geometry/fixedl.h"
#include "state/state.h"
#include "tests/test_support.h"
#include "ui/recovery.h"

namespace {

class ProgramState : public EditorTest {
 protected:
  // True when KeepRecoveryCopy wrote a copy (the run's state folder is a private one).
  static bool KeepWritesACopy() {
    testing::internal::CaptureStdout();
    KeepRecoveryCopy();
    return testing::internal::GetCapturedStdout().find("The unsaved object was kept in") != std::string::npos;
  }
  static void MoveFirstDot() { DotObject[0].oz = FromInt(40); }
};

TEST_F(ProgramState, EditingLeavesNothingBehind) {
  backend.PushKeys("88");  // the dot moved up twice: one undo step
  Frames(2);
  ASSERT_EQ(UndoSteps(), 1);
  ViewMode = 1;
  Depth = FromInt(2000);
  XRotation = 1;
  DotXAngle = 300;
  InfoPanelOn = 0;
  CoarseMode = 1;
  UseMouse = 0;
  time_to_quit = 1;
  mx = 200;
  MouseErase = {200, 100, 77};

  ResetProgramState();

  EXPECT_EQ(UndoSteps(), 0);
  EXPECT_EQ(RedoSteps(), 0);
  EXPECT_FALSE(UndoChange());
  // The start values, with nothing of the new object the reset makes for the recovery mark.
  EXPECT_EQ(NumOfDots, 0);
  EXPECT_EQ(DotObject[0].oz, 0);
  EXPECT_EQ(DotObject[0].color, 0);
  EXPECT_EQ(Polygon[0].Highlighted, 0);
  EXPECT_EQ(ViewMode, 2);
  EXPECT_EQ(Depth, kDefaultDepth);
  EXPECT_EQ(XRotation, 0);
  EXPECT_EQ(DotXAngle, 0);
  EXPECT_EQ(InfoPanelOn, 1);
  EXPECT_EQ(CoarseMode, 0);
  EXPECT_EQ(UseMouse, 1);
  EXPECT_EQ(time_to_quit, 0);
  EXPECT_EQ(mx, 0);
  EXPECT_EQ(MouseErase.color1, 0);
}

TEST_F(ProgramState, RecoveryMarkStartsOnTheNewObject) {
  struct Case {
    const char* name;
    std::function<void()> before_reset;  // what the run did before the reset
    std::function<void()> after_reset;   // the object then in memory
    bool copy_written;
  } cases[] = {
      // The mark is back on the new object, not on the one last stored.
      {"another object stored, then the new object",
       [] {
         MoveFirstDot();
         NoteObjectStored();
       },
       [] { NewObject(); }, false},
      // The newest copy is forgotten: the same changed object is kept again.
      {"a copy kept, then the same object",
       [] {
         MoveFirstDot();
         ASSERT_TRUE(KeepWritesACopy());
       },
       [] {
         NewObject();
         MoveFirstDot();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    c.before_reset();
    ResetProgramState();
    c.after_reset();
    EXPECT_EQ(KeepWritesACopy(), c.copy_written);
  }
}

}  // namespace
