#include "platform/web/web_pacer.h"

WebFrameWait WebPacer::AfterFrame(double now, bool changed, bool key_waiting, bool graphics) {
  total_frames_++;
  if (!started_) Restart(now);
  if (changed) still_frames_ = 0;
  else if (still_frames_ < kWebStillFramesBeforeIdle) still_frames_++;
  // The text screen's cursor blinks on the presents of its frames: it keeps the full pace.
  if (still_frames_ >= kWebStillFramesBeforeIdle && !key_waiting && graphics) return WebFrameWait::kIdle;
  // Computed from the frame count, so a period of no whole number of milliseconds never drifts.
  frames_++;
  if (now - NextDeadline() > kWebCatchUpRetraces * kWebRetraceMs) {
    Restart(now);
    return WebFrameWait::kAnimationFrame;
  }
  // Behind the schedule (a display slower than the machine): the due frame runs at once. The
  // slack keeps a clock on the deadline itself from missing it by a rounding.
  return now + kWebDueSlackMs >= NextDeadline() ? WebFrameWait::kNone : WebFrameWait::kAnimationFrame;
}

void WebPacer::IdleEnded(double now, bool by_input) {
  // Input may start motion: the next frames keep the full pace until they are still again.
  if (by_input) still_frames_ = 0;
  Restart(now);
}

void WebPacer::Restart(double now) {
  base_ = now;
  frames_ = 0;
  started_ = true;
}
