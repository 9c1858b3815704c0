#include "platform/host/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Opened once, on the first line; -1 when tracing is off or the file cannot be opened.
int TraceFd() {
  static const int fd = [] {
    const char* path = std::getenv("KOB_TRACE");
    if (!path || !*path) return -1;
    return open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  }();
  return fd;
}

// One write per line, so a reader never sees half a line from us.
void TraceLine(const char* format, int value) {
  const int fd = TraceFd();
  if (fd < 0) return;
  char line[32];
  const int n = std::snprintf(line, sizeof line, format, value);
  if (n > 0 && write(fd, line, static_cast<size_t>(n)) < 0) {
    // A trace that cannot be written is no reason to stop the program.
  }
}

}  // namespace

void TraceKeyTaken(uint8_t byte) { TraceLine("key %d\n", byte); }

void TracePresent(bool drawn) { TraceLine("present %d\n", drawn ? 1 : 0); }

void TracePageBoxes(long changed_pixels, const int* xywh, int count) {
  const int fd = TraceFd();
  if (fd < 0 || count < 0) return;
  char line[4096];  // room for far more boxes than a frame sends
  size_t n = static_cast<size_t>(std::snprintf(line, sizeof line, "boxes %ld", changed_pixels));
  for (int i = 0; i < count && n < sizeof line - 48; i++) {
    const int* b = xywh + 4 * i;
    n +=
        static_cast<size_t>(std::snprintf(line + n, sizeof line - n, " %d,%d,%d,%d", b[0], b[1], b[2], b[3]));
  }
  line[n++] = '\n';
  if (write(fd, line, n) < 0) {
    // As above: the program goes on without its trace.
  }
}
