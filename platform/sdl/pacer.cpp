#include "platform/sdl/pacer.h"

uint64_t RetracePacer::NextDeadline(uint64_t now) {
  if (!started_) Restart(now);
  frames_++;
  // Computed from the frame count, so a period that is no whole number of ticks never drifts.
  const uint64_t deadline = base_ + frames_ * frequency_ / kRetraceHz;
  if (now >= deadline) {
    Restart(now);
    return now;
  }
  return deadline;
}

void RetracePacer::Restart(uint64_t now) {
  base_ = now;
  frames_ = 0;
  started_ = true;
}
