/*
 * Caps the processor time and address space of the calling process; a limit of zero or less is
 * skipped.
 */
#include "k10/self_limits.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/host/sanitizer.h"

namespace {

char time_sentence[96];

void SayTimeAndEnd(int) {
  // Only what is safe in a signal handler: the sentence was made beforehand.
  const ssize_t ignored = write(STDERR_FILENO, time_sentence, std::strlen(time_sentence));
  (void)ignored;
  _exit(2);
}

}  // namespace

void LimitThisProcess(const ReaderLimits& limits) {
  if (limits.seconds > 0) {
    // The handler takes no text, so the sentence must be ready before the signal is hooked up.
    std::snprintf(time_sentence, sizeof time_sentence,
                  "k10: Gave up on this file: it took longer than %d s.\n", limits.seconds);
    std::signal(SIGXCPU, SayTimeAndEnd);
    const auto seconds = static_cast<rlim_t>(limits.seconds);
    // The soft limit raises SIGXCPU; the hard one, a second later, kills the process if the
    // handler has not ended it.
    const rlimit cpu{seconds, seconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
  }
  if (limits.memory_mib > 0 && !kAddressSanitizer) {
    const rlim_t bytes = static_cast<rlim_t>(limits.memory_mib) << 20;
    const rlimit memory{bytes, bytes};
    setrlimit(RLIMIT_AS, &memory);
  }
}
