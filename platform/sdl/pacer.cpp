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

FrameWait FramePacer::AfterFlip(uint64_t now, bool changed, bool key_waiting, bool graphics) {
  if (changed) still_flips_ = 0;
  else if (still_flips_ < kStillFlipsBeforeIdle) still_flips_++;
  if (still_flips_ >= kStillFlipsBeforeIdle && !key_waiting && graphics) {
    idle_flip_ = now;
    return {now + kIdleRetraces * frequency_ / kRetraceHz, true};
  }
  return {retrace_.NextDeadline(now), false};
}

void FramePacer::AfterSyncedFlip(uint64_t now) {
  still_flips_ = 0;
  retrace_.Restart(now);
}

uint64_t FramePacer::IdleEnded(uint64_t now, bool by_input) {
  // Input may start motion: the next frames keep the full rate until they are still again.
  if (by_input) still_flips_ = 0;
  const uint64_t retrace = idle_flip_ + frequency_ / kRetraceHz;
  const uint64_t start = now < retrace ? retrace : now;
  retrace_.Restart(start);
  return start;
}
