/*
 * Turns SIGINT, SIGTERM and SIGHUP into a flag that QuitSignalled reads.
 */
#include "platform/signals.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t quit_signalled = 0;

void NoteQuitSignal(int) { quit_signalled = 1; }

}  // namespace

void InstallSignalHandlers() {
  struct sigaction quit = {};
  quit.sa_handler = NoteQuitSignal;
  sigemptyset(&quit.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &quit, nullptr);
  // With this ignored, a write past the file size limit fails instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
}

bool QuitSignalled() { return quit_signalled != 0; }
