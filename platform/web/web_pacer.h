// The machine's 60 Hz retrace on the page's clock (performance.now(), in milliseconds),
// whatever rate the display's animation frames come at, and the idle wait of a still
// picture. Pure arithmetic: the backend asks it what to do after each frame.
#pragma once
#include <cstdint>

// The VGA's 320x240 mode refreshes at 60 Hz, as the desktop's pacer keeps it.
constexpr int kWebRetraceHz = 60;
constexpr double kWebRetraceMs = 1000.0 / kWebRetraceHz;
// After this many frames in a row that showed nothing new, the picture counts as still.
constexpr int kWebStillFramesBeforeIdle = 2;
// A still picture waits this many retraces for input before the program's next frame.
constexpr int kWebIdleRetraces = 6;
// Behind the schedule by more than this many retraces the program stalled (a dialog, a
// hidden tab): the schedule starts afresh rather than rush to make up.
constexpr int kWebCatchUpRetraces = 4;
// A frame due within this much of now counts as due now.
constexpr double kWebDueSlackMs = 1;

enum class WebFrameWait {
  kNone,            // the machine's next frame is due already: run it at once
  kAnimationFrame,  // wait for the first animation frame from DueAt() on
  kIdle,            // a still picture: wait for input, at most IdleMs()
};

class WebPacer {
 public:
  // After the program's frame: changed tells whether it showed something new.
  WebFrameWait AfterFrame(double now, bool changed, bool key_waiting, bool graphics);
  // From when on an animation frame is the one to run the machine's next frame on. A
  // display frame counts for the retrace nearest to it, so a display at the machine's own
  // rate runs one frame on each, and a faster one skips those that fall between.
  double DueAt() const { return NextDeadline() - kWebRetraceMs / 2; }
  // The idle wait ended, by input or not: the full pace resumes from now.
  void IdleEnded(double now, bool by_input);
  static constexpr unsigned IdleMs() { return static_cast<unsigned>(kWebIdleRetraces * kWebRetraceMs); }

  // How many frames of the machine ran since the page started.
  uint64_t Frames() const { return total_frames_; }

 private:
  double NextDeadline() const { return base_ + static_cast<double>(frames_) * kWebRetraceMs; }
  void Restart(double now);

  double base_ = 0;
  uint64_t frames_ = 0;
  uint64_t total_frames_ = 0;
  bool started_ = false;
  int still_frames_ = 0;
};
