#include "platform/sdl/pacer.h"

uint64_t RetracePacer::NextDeadline(uint64_t now) {
  if (!started_) Restart(now);
  frames_++;
  // Computed from the frame count, so a period that is no whole number of ticks never drifts.
  const uint64_t deadline = base_ + frames_ * frequency_ / kRetraceHz;
  if (now < deadline) return deadline;
  // Late by less than a frame: no wait, and the schedule catches up. Later than that the
  // program stalled (a dialog, a slow frame); start afresh rather than rush to make up.
  if (now - deadline > frequency_ / kRetraceHz) Restart(now);
  return now;
}

void RetracePacer::Restart(uint64_t now) {
  base_ = now;
  frames_ = 0;
  started_ = true;
}
