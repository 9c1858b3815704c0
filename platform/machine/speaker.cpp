// The PC speaker and the runtime library's wait, handed to the backend.
#include "platform/dos/speaker.h"

#include "platform/machine/backend.h"
#include "platform/machine/machine.h"

namespace {
// The timer divisor for 18 Hz and below does not fit in 16 bits; DOS then does nothing.
constexpr unsigned kLowestTone = 19;
}  // namespace

void sound(unsigned hz) {
  if (hz < kLowestTone) return;
  machine.speaker_hz = hz;
  CurrentBackend().SetSpeaker(hz);
}

void nosound() {
  machine.speaker_hz = 0;
  CurrentBackend().SetSpeaker(0);
}

void delay(unsigned ms) { CurrentBackend().Delay(ms); }
