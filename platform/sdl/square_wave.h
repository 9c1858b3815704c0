// The PC speaker's square wave as signed 16-bit samples. Pure, for tests; the SDL audio
// callback calls it.
#pragma once
#include <cstdint>

// Fills count samples of a square wave at hz for the sample rate; phase carries the wave
// on from one call to the next. hz 0, or at or above half the rate, gives silence.
void FillSquareWave(int16_t* out, int count, unsigned hz, int rate, uint32_t* phase);
