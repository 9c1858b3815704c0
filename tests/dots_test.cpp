/*
 * Checks the dot commands against the global object state: a test fills DotObject and the
 * counters, runs one command and compares the globals afterwards. Most tests call the command
 * directly, while the test of the full object sends a key through a frame. Tests that skip
 * MakeDots rely on the fixture starting with dot 0 current, at the origin and in coarse mode.
 * Since the state is shared, table-driven tests rebuild it for each case.
 */
#include "edit/dots.h"

#include <gtest/gtest.h>

#include <limits>

#include "state/state.h"
#include "tests/test_support.h"

namespace {

// 1.0 in fixed point: the low 16 bits are the fraction, so kOne / 2 is 0.5.
constexpr Fixedpoint kOne = 65536;
constexpr Fixedpoint kMax = std::numeric_limits<Fixedpoint>::max();
constexpr Fixedpoint kMin = std::numeric_limits<Fixedpoint>::min();

class Dots : public EditorTest {
 protected:
  // n dots, dot i at ox = i.0 so every dot can be recognised after a move or an erase.
  void MakeDots(int n, int current) {
    NumOfDots = n;
    for (int i = 0; i < n; i++) {
      DotObject[i].ox = i * kOne;
      DotObject[i].oy = 0;
      DotObject[i].oz = 0;
      DotObject[i].color = 11;
    }
    CurrentDot = current;
    DotObject[current].color = 4;
  }
  // Exactly the current dot may have colour 4, so a command that changes the selection has to
  // repaint both the old and the new dot.
  void ExpectColours() {
    for (int i = 0; i < NumOfDots; i++)
      EXPECT_EQ(DotObject[i].color, i == CurrentDot ? 4 : 11) << "dot " << i;
  }
};

TEST_F(Dots, MovesClampOnTheSideOfTheMove) {
  struct Case {
    const char* name;
    void (*move)();
    // The member pointer lets one loop check ox, oy and oz alike.
    Fixedpoint DotTYPE::*coordinate;
    int coarse;  // CoarseMode
    Fixedpoint before, after;
  } cases[] = {
      {"up coarse", MoveDotUp, &DotTYPE::oz, 0, 0, 10 * kOne},
      {"up fine", MoveDotUp, &DotTYPE::oz, 1, 0, kOne},
      {"any nonzero mode is fine", MoveDotUp, &DotTYPE::oz, 7, 0, kOne},
      {"up at 500.0 stays", MoveDotUp, &DotTYPE::oz, 0, 500 * kOne, 500 * kOne},
      {"up from 499.5 fine stays at 500.5", MoveDotUp, &DotTYPE::oz, 1, 499 * kOne + kOne / 2,
       500 * kOne + kOne / 2},
      {"up from 500.5 fine clamps", MoveDotUp, &DotTYPE::oz, 1, 500 * kOne + kOne / 2, 500 * kOne},
      {"up from 800.0 clamps", MoveDotUp, &DotTYPE::oz, 0, 800 * kOne, 500 * kOne},
      {"down from 800.0 only steps", MoveDotDown, &DotTYPE::oz, 0, 800 * kOne, 790 * kOne},
      {"down keeps the fraction", MoveDotDown, &DotTYPE::oz, 0, kOne / 4, -10 * kOne + kOne / 4},
      {"down from -499.0 fine reaches -500.0", MoveDotDown, &DotTYPE::oz, 1, -499 * kOne, -500 * kOne},
      {"down at -500.0 stays", MoveDotDown, &DotTYPE::oz, 0, -500 * kOne, -500 * kOne},
      {"down at -500.0 fine stays", MoveDotDown, &DotTYPE::oz, 1, -500 * kOne, -500 * kOne},
      {"down to -499.5, integer part -500, is kept", MoveDotDown, &DotTYPE::oz, 0, -489 * kOne - kOne / 2,
       -499 * kOne - kOne / 2},
      {"down from -499.5 fine gives -500.5, clamped", MoveDotDown, &DotTYPE::oz, 1, -499 * kOne - kOne / 2,
       -500 * kOne},
      {"left from 495.0 clamps", MoveDotLeft, &DotTYPE::ox, 0, 495 * kOne, 500 * kOne},
      {"right from -495.0 reaches -500.0", MoveDotRight, &DotTYPE::ox, 0, -495 * kOne, -500 * kOne},
      {"toward", MoveDotToward, &DotTYPE::oy, 0, 0, 10 * kOne},
      {"away", MoveDotAway, &DotTYPE::oy, 0, 0, -10 * kOne},
      {"up at the top of the range does not wrap", MoveDotUp, &DotTYPE::oz, 0, kMax - 5, 500 * kOne},
      {"left at the top of the range does not wrap", MoveDotLeft, &DotTYPE::ox, 1, kMax, 500 * kOne},
      {"away at the bottom of the range does not wrap", MoveDotAway, &DotTYPE::oy, 0, kMin + 5, -500 * kOne},
      {"right at the bottom of the range does not wrap", MoveDotRight, &DotTYPE::ox, 1, kMin, -500 * kOne},
      {"down from the top of the range", MoveDotDown, &DotTYPE::oz, 0, kMax, kMax - 10 * kOne},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDots(3, 1);
    CoarseMode = c.coarse;
    // Set after MakeDots, which would otherwise overwrite the starting value.
    DotObject[1].*c.coordinate = c.before;
    c.move();
    EXPECT_EQ(DotObject[1].*c.coordinate, c.after);
    EXPECT_EQ(DotObject[0].ox, 0);  // only the current dot moves
    EXPECT_EQ(DotObject[2].ox, 2 * kOne);
  }
}

// Fifty steps of 10.0 from 0 land exactly on 500.0; the next would give 510.0 and is pulled back.
TEST_F(Dots, FiftyCoarseStepsReachTheBound) {
  for (int i = 0; i < 50; i++) MoveDotUp();
  EXPECT_EQ(DotObject[0].oz, 500 * kOne);
  MoveDotUp();
  EXPECT_EQ(DotObject[0].oz, 500 * kOne);
}

// With one dot the old and the new selection are the same dot. A command that painted the old dot
// 11 after painting the new one 4 would fail the colour check there.
TEST_F(Dots, SelectionWraps) {
  struct Case {
    const char* name;
    void (*select)();
    int dots, current, after;
  } cases[] = {
      {"next", SelectNextDot, 5, 1, 2},
      {"next after the last is 0", SelectNextDot, 5, 4, 0},
      {"previous", SelectPreviousDot, 5, 3, 2},
      {"previous before 0 is the last", SelectPreviousDot, 5, 0, 4},
      {"next with one dot", SelectNextDot, 1, 0, 0},
      {"previous with one dot", SelectPreviousDot, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDots(c.dots, c.current);
    c.select();
    EXPECT_EQ(CurrentDot, c.after);
    ExpectColours();
  }
}

// The new dot goes into the slot numbered by the old count, here 10, and becomes the current one.
TEST_F(Dots, CreateAppendsACopyOfTheCurrentDot) {
  MakeDots(10, 3);
  // The odd fractions show that the raw values are copied without rounding to whole units.
  DotObject[3].oy = -7 * kOne + 123;
  DotObject[3].oz = 42 * kOne + 5;
  DotObject[10].sx = 77;  // the slot's screen fields are not copied
  CreateNewDot();
  EXPECT_EQ(NumOfDots, 11);
  EXPECT_EQ(CurrentDot, 10);
  EXPECT_EQ(DotObject[10].ox, 3 * kOne);
  EXPECT_EQ(DotObject[10].oy, -7 * kOne + 123);
  EXPECT_EQ(DotObject[10].oz, 42 * kOne + 5);
  EXPECT_EQ(DotObject[10].sx, 77);
  ExpectColours();
}

// Through the key table: 'c' with the object full.
TEST_F(Dots, CreateRefusesTheThreeHundredAndFirstDotWithTheOneSecondWait) {
  // Slots 0 to 299 are all taken, with the last one selected.
  MakeDots(300, 299);
  const uint64_t before = backend.virtual_ms;
  backend.PushKeys("c");
  Frames(1);
  EXPECT_EQ(NumOfDots, 300);
  EXPECT_EQ(CurrentDot, 299);
  EXPECT_EQ(backend.speaker_hz, 0u);  // switched off again
  // A lower bound, because the difference covers the whole frame and not just the wait.
  EXPECT_GE(backend.virtual_ms - before, 1000u);
  ExpectColours();
}

// Dots above the erased one move down a slot and the selection drops by one. Erasing dot 2 of five
// leaves 0, 1, 3, 4 with dot 1 current; erasing dot 0 wraps to the new last, 3.
TEST_F(Dots, EraseClosesUpAndSelectsTheDotBefore) {
  struct Case {
    const char* name;
    int dots, current;
    int dots_after, current_after;
    std::vector<int> remaining;  // ox of the dots left, in order
  } cases[] = {
      {"the last of five", 5, 4, 4, 3, {0, 1, 2, 3}},
      {"a middle one", 5, 2, 4, 1, {0, 1, 3, 4}},
      {"dot 0 selects the new last", 5, 0, 4, 3, {1, 2, 3, 4}},
      {"dot 0 of two", 2, 0, 1, 0, {1}},
      {"dot 1 of two", 2, 1, 1, 0, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDots(c.dots, c.current);
    EraseCurrentDot();
    EXPECT_EQ(NumOfDots, c.dots_after);
    EXPECT_EQ(CurrentDot, c.current_after);
    for (int i = 0; i < NumOfDots; i++) EXPECT_EQ(DotObject[i].ox, c.remaining[i] * kOne) << "dot " << i;
    ExpectColours();
  }
}

// The count stays at 1 here: the only dot is put back at the origin instead of being removed.
TEST_F(Dots, ErasingTheOnlyDotResetsItAndTheView) {
  DotObject[0].ox = 30 * kOne;
  DotObject[0].oz = -kOne / 2;
  XRotation = YRotation = ZRotation = 1;
  DotXAngle = 100;
  DotYAngle = 200;
  DotZAngle = 300;
  EraseCurrentDot();
  EXPECT_EQ(NumOfDots, 1);
  EXPECT_EQ(CurrentDot, 0);
  EXPECT_EQ(DotObject[0].ox, 0);
  EXPECT_EQ(DotObject[0].oz, 0);
  EXPECT_EQ(DotObject[0].color, 4);
  EXPECT_EQ(XRotation + YRotation + ZRotation, 0);
  EXPECT_EQ(DotXAngle + DotYAngle + DotZAngle, 0);
}

// Erasing renumbers nothing: a polygon's entries keep their numbers and name the dots that
// moved down into those slots; the screen history stays with the slot.
TEST_F(Dots, EraseLeavesPolygonsAndSlotHistoryAlone) {
  MakeDots(5, 2);
  NumOfPolygons = 1;
  Polygon[0].NumOfVertices = 3;
  Polygon[0].vertex[0] = 1;
  Polygon[0].vertex[1] = 2;
  Polygon[0].vertex[2] = 3;
  DotObject[2].ex1 = 55;
  EraseCurrentDot();
  EXPECT_EQ(Polygon[0].vertex[0], 1);
  EXPECT_EQ(Polygon[0].vertex[1], 2);
  EXPECT_EQ(Polygon[0].vertex[2], 3);
  // Slots 1, 2 and 3 now hold the dots that began as 1, 3 and 4, so the unchanged entries 2 and 3
  // name different dots than before.
  EXPECT_EQ(DotObject[Polygon[0].vertex[0]].ox, 1 * kOne);
  EXPECT_EQ(DotObject[Polygon[0].vertex[1]].ox, 3 * kOne);
  EXPECT_EQ(DotObject[Polygon[0].vertex[2]].ox, 4 * kOne);
  // Slot 2 took over dot 3's position but kept its own ex1, so the erase must not copy whole
  // structures.
  EXPECT_EQ(DotObject[2].ex1, 55);
  EXPECT_EQ(DotObject[4].ox, 4 * kOne);  // the vacated slot still holds its copy
}

TEST_F(Dots, NewObjectAfterAFullObject) {
  MakeDots(300, 150);
  NumOfPolygons = 400;
  CurrentPolygon = 399;
  // Cleared first to show that NewObject highlights polygon 0 even though no polygon is left.
  Polygon[0].Highlighted = 0;
  XRotation = 1;
  DotYAngle = 50;
  NewObject();
  EXPECT_EQ(NumOfDots, 1);
  EXPECT_EQ(CurrentDot, 0);
  EXPECT_EQ(NumOfPolygons, 0);
  EXPECT_EQ(CurrentPolygon, 0);
  EXPECT_EQ(DotObject[0].ox, 0);
  EXPECT_EQ(DotObject[0].color, 4);
  EXPECT_EQ(Polygon[0].Highlighted, 1);
  EXPECT_EQ(ViewMode, 0);
  EXPECT_EQ(XRotation, 0);
  EXPECT_EQ(DotYAngle, 0);
  EXPECT_EQ(DotObject[299].ox, 299 * kOne);  // old slots keep their contents
}

}  // namespace
