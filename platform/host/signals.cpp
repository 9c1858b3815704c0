#include "platform/host/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t quit_signalled = 0;
int wake_pipe[2] = {-1, -1};

void NoteQuitSignal(int) {
  const int saved = errno;
  quit_signalled = 1;
  if (wake_pipe[1] >= 0) (void)!write(wake_pipe[1], "q", 1);
  errno = saved;
}

}  // namespace

void InstallSignalHandlers() {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  struct sigaction quit = {};
  quit.sa_handler = NoteQuitSignal;
  sigemptyset(&quit.sa_mask);
  quit.sa_flags = SA_RESTART;  // a read or write under way goes on; the flag is seen at the next wait
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &quit, nullptr);
  std::signal(SIGXFSZ, SIG_IGN);
}

bool QuitSignalled() { return quit_signalled != 0; }

int QuitSignalDescriptor() { return wake_pipe[0]; }
