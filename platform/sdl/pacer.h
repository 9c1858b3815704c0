// Deadlines of the 60 Hz retrace on a high-resolution counter. Pure arithmetic, so the
// schedule (and its restart after a stall) can be tested without sleeping.
#pragma once
#include <cstdint>

constexpr int kRetraceHz = 60;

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
