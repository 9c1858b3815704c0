#include "edit/scale.h"

#include <cstdint>

#include "geometry/fixedl.h"
#include "platform/dos/conio.h"
#include "platform/dos/xlib.h"
#include "render/screen.h"
#include "state/state.h"

namespace {

// FixedMul's result taken in 64 bits: the floor of value * factor / 65536.
int64_t WideFixedMul(Fixedpoint value, Fixedpoint factor) {
  return (static_cast<int64_t>(value) * factor) >> 16;
}

bool FitsCoordinate(int64_t value) { return value > INT32_MIN && value <= INT32_MAX; }

// True when the factor and every scaled coordinate stay below 32768.0 in magnitude, so
// that nothing wraps.
bool ScaleFits(double scale) {
  if (scale * 65536.0 >= 2147483648.0) return false;
  const Fixedpoint f = FloatToFixed(scale);
  for (int i = 0; i < NumOfDots; i++) {
    const DotTYPE& dot = DotObject[i];
    if (!FitsCoordinate(WideFixedMul(dot.ox, f)) || !FitsCoordinate(WideFixedMul(dot.oy, f)) ||
        !FitsCoordinate(WideFixedMul(dot.oz, f)))
      return false;
  }
  return true;
}

// Asks until the entry is a positive number that keeps the object in range.
float AskRatio() {
  for (;;) {
    cprintf("\nEnter ratio to scale object (ratio must be > 0.0): ");
    float scale = 0.0f;
    if (cscanf("%f", &scale) != 1 || !(scale > 0.0f)) continue;
    if (ScaleFits(scale)) return scale;
    cprintf("\nThat ratio would take a coordinate to 32768.0 or more.\n");
  }
}

}  // namespace

void ScaleObject() {
  x_text_mode();
  cprintf("Scale Object\n============\n\n");
  cprintf("WARNING: this function can crash the computer... continue? [y/n]: ");
  const char key = static_cast<char>(getche());
  if (key == 'y' || key == 'Y') {
    const Fixedpoint f = FloatToFixed(AskRatio());
    for (int i = 0; i < NumOfDots; i++) {
      DotObject[i].ox = FixedMul(DotObject[i].ox, f);
      DotObject[i].oy = FixedMul(DotObject[i].oy, f);
      DotObject[i].oz = FixedMul(DotObject[i].oz, f);
    }
  }
  EnterGraphicsScreen();
}
