// Deadlines of the 60 Hz retrace on a high-resolution counter, and the longer wait of a
// still picture. Pure arithmetic, so the schedule (and its restart after a stall or an
// idle spell) can be tested without sleeping.
#pragma once
#include <cstdint>

constexpr int kRetraceHz = 60;
// After this many flips in a row that changed nothing, the picture counts as still.
constexpr int kStillFlipsBeforeIdle = 2;
// A still picture waits this many retraces for input before the program's next frame.
constexpr int kIdleRetraces = 6;

class RetracePacer {
 public:
  explicit RetracePacer(uint64_t ticks_per_second) : frequency_(ticks_per_second) {}

  // The counter value the next retrace falls on, given the time now. Deadlines follow a
  // fixed schedule so that late wake-ups do not slow the rate. When now is already past
  // the deadline there is no wait; past it by more than a period (a stall), the schedule
  // starts again from now.
  uint64_t NextDeadline(uint64_t now);
  // Starts the schedule from now (after a present that waited for the display's vsync).
  void Restart(uint64_t now);

 private:
  uint64_t frequency_;
  uint64_t base_ = 0;
  uint64_t frames_ = 0;
  bool started_ = false;
};

// How long to wait after a flip, and whether input may end the wait early.
struct FrameWait {
  uint64_t deadline = 0;
  bool idle = false;  // true: a still picture waits for input, at most until deadline
};

// The editor renders and flips every frame, also when nothing moves. Once a few flips in a
// row changed nothing, neither the picture nor the program's state behind it, no key is queued and the
// graphics screen is up (the text screen's blinking cursor needs its presents on time), the frame after waits
// for input instead of the next retrace. Input resumes the full rate until the picture is still again.
class FramePacer {
 public:
  explicit FramePacer(uint64_t ticks_per_second) : frequency_(ticks_per_second), retrace_(ticks_per_second) {}

  // The wait after a flip at now. changed: the flip showed a new picture, or the program's
  // state moved (a spin behind a face turned away shows the same picture, yet moves on).
  FrameWait AfterFlip(uint64_t now, bool changed, bool key_waiting, bool graphics);
  // The flip's present waited for the display's vsync itself: the schedule starts from now.
  void AfterSyncedFlip(uint64_t now);
  // An idle wait ended at now; by_input when an event ended it rather than its deadline.
  // Returns when the next frame may start: a frame never takes less than a retrace, so input
  // within a retrace of the flip waits for the retrace, as the machine's own wait would.
  uint64_t IdleEnded(uint64_t now, bool by_input);

 private:
  uint64_t frequency_;
  RetracePacer retrace_;
  int still_flips_ = 0;
  uint64_t idle_flip_ = 0;  // when the flip before the idle wait came
};
