#include "platform/host/run_id.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#ifdef __EMSCRIPTEN__
long OwnRunId() {
  static long id = 0;
  while (id <= 0) {
    uint32_t bits = 0;
    if (getentropy(&bits, sizeof bits) != 0) bits = static_cast<uint32_t>(getpid());
    id = static_cast<long>(bits & INT32_MAX);
  }
  return id;
}

bool RunIsGoing(long id) { return id == OwnRunId(); }
#else
long OwnRunId() { return getpid(); }

// A process that may not be signalled (another user's) is taken as running.
bool RunIsGoing(long id) {
  return id == OwnRunId() || kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}
#endif
