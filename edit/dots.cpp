#include "edit/dots.h"

#include "geometry/fixedl.h"
#include "platform/dos/speaker.h"
#include "render/colours.h"
#include "state/state.h"

namespace {

constexpr Fixedpoint kCoarseStep = 10 * 65536;
constexpr Fixedpoint kFineStep = 65536;
constexpr int kBound = 500;
constexpr Fixedpoint kUpperLimit = kBound * 65536;
constexpr Fixedpoint kLowerLimit = -kBound * 65536;

Fixedpoint Step() { return CoarseMode == 0 ? kCoarseStep : kFineStep; }

// The sum is formed in 64 bits, so a coordinate near the end of the 16.16 range cannot wrap
// to the other side; such a sum is always beyond the bound and is clamped to it.
void MoveOutward(Fixedpoint& coordinate) {
  const int64_t moved = static_cast<int64_t>(coordinate) + Step();
  coordinate = (moved >> 16) > kBound ? kUpperLimit : static_cast<Fixedpoint>(moved);
}

void MoveInward(Fixedpoint& coordinate) {
  const int64_t moved = static_cast<int64_t>(coordinate) - Step();
  coordinate = (moved >> 16) < -kBound ? kLowerLimit : static_cast<Fixedpoint>(moved);
}

void MakeCurrent(int dot) {
  DotObject[CurrentDot].color = kDotColour;
  CurrentDot = dot;
  DotObject[CurrentDot].color = kCurrentDotColour;
}

// Only the position and colour move down; the screen fields and their history stay with
// the slots so the dot view can still erase what each slot drew.
void CloseUpFrom(int first) {
  for (int i = first; i <= NumOfDots - 2; i++) {
    DotObject[i].ox = DotObject[i + 1].ox;
    DotObject[i].oy = DotObject[i + 1].oy;
    DotObject[i].oz = DotObject[i + 1].oz;
    DotObject[i].color = DotObject[i + 1].color;
  }
}

}  // namespace

void MoveDotUp() { MoveOutward(DotObject[CurrentDot].oz); }
void MoveDotDown() { MoveInward(DotObject[CurrentDot].oz); }
void MoveDotLeft() { MoveOutward(DotObject[CurrentDot].ox); }
void MoveDotRight() { MoveInward(DotObject[CurrentDot].ox); }
void MoveDotToward() { MoveOutward(DotObject[CurrentDot].oy); }
void MoveDotAway() { MoveInward(DotObject[CurrentDot].oy); }

void SelectNextDot() {
  int next = CurrentDot + 1;
  if (next >= NumOfDots) next = 0;
  MakeCurrent(next);
}

void SelectPreviousDot() {
  int previous = CurrentDot - 1;
  if (previous < 0) previous = NumOfDots - 1;
  MakeCurrent(previous);
}

void CreateNewDot() {
  if (NumOfDots >= kMaxDots) {
    sound(7);
    delay(1000);
    nosound();
    return;
  }
  DotObject[CurrentDot].color = kDotColour;
  const int tempdot = CurrentDot;
  CurrentDot = NumOfDots;
  NumOfDots++;
  DotObject[CurrentDot].ox = DotObject[tempdot].ox;
  DotObject[CurrentDot].oy = DotObject[tempdot].oy;
  DotObject[CurrentDot].oz = DotObject[tempdot].oz;
  DotObject[CurrentDot].color = kCurrentDotColour;
}

void EraseCurrentDot() {
  if (CurrentDot == NumOfDots - 1 && NumOfDots > 1) {
    MakeCurrent(CurrentDot - 1);
    NumOfDots--;
  } else if (NumOfDots >= 2 && CurrentDot > 0) {
    CloseUpFrom(CurrentDot);
    NumOfDots--;
    CurrentDot--;
    DotObject[CurrentDot].color = kCurrentDotColour;
  } else if (CurrentDot == 0 && NumOfDots > 1) {
    CloseUpFrom(0);
    NumOfDots--;
    CurrentDot = NumOfDots - 1;
    DotObject[CurrentDot].color = kCurrentDotColour;
  } else if (NumOfDots == 1 && CurrentDot == 0) {
    DotObject[0].ox = 0;
    DotObject[0].oy = 0;
    DotObject[0].oz = 0;
    ResetAngles();  // rotation off and the front view
  }
}
