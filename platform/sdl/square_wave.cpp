#include "platform/sdl/square_wave.h"

namespace {
constexpr int16_t kAmplitude = 6000;  // well below full scale: a speaker beep, not a blast
}

void FillSquareWave(int16_t* out, int count, unsigned hz, int rate, uint32_t* phase) {
  if (hz == 0 || rate <= 0 || hz >= static_cast<unsigned>(rate) / 2) {
    for (int i = 0; i < count; i++) out[i] = 0;
    *phase = 0;
    return;
  }
  // The phase runs once round the 32-bit circle per period; wrapping is unsigned, so defined.
  const uint32_t step =
      static_cast<uint32_t>((static_cast<uint64_t>(hz) << 32) / static_cast<unsigned>(rate));
  uint32_t p = *phase;
  for (int i = 0; i < count; i++) {
    out[i] = p < 0x80000000u ? kAmplitude : static_cast<int16_t>(-kAmplitude);
    p += step;
  }
  *phase = p;
}
