// The mouse driver's interrupt 33h on the machine's counters and buttons.
#include "platform/dos/mouse.h"
#include "platform/machine/backend.h"
#include "platform/machine/machine.h"

namespace {

constexpr int kReset = 0, kButtons = 3, kMotion = 0x0B;
constexpr int kButtonCount = 3;

void Store(int* reg, int value) {
  if (reg) *reg = value;
}

}  // namespace

int mouse_int33(int ax, int* bx, int* cx, int* dx) {
  switch (ax) {
    case kReset:
      machine.mouse_dx = machine.mouse_dy = 0;
      machine.mouse_buttons = machine.mouse_latched = 0;
      Store(bx, machine.mouse_present ? kButtonCount : 0);
      return machine.mouse_present ? -1 : 0;
    case kButtons:
      // A polling loop lands here: let the backend sleep and bring input in first.
      CurrentBackend().WaitForMouse();
      Store(bx, machine.mouse_buttons | machine.mouse_latched);
      machine.mouse_latched = 0;
      Store(cx, 0);
      Store(dx, 0);
      return ax;
    case kMotion:
      CurrentBackend().SetMouseCapture(true);
      Store(cx, machine.mouse_dx);
      Store(dx, machine.mouse_dy);
      machine.mouse_dx = machine.mouse_dy = 0;
      return ax;
    default: return ax;
  }
}
