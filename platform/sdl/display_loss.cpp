#include "platform/sdl/display_loss.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

namespace {

void (*display_lost_last_words)() = nullptr;

[[noreturn]] void EndWithoutDisplay() {
  if (display_lost_last_words) display_lost_last_words();
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(1);
}

int OnIoError(Display*) {
  std::fputs("kob: lost the connection to the display\n", stderr);
  EndWithoutDisplay();
}

// SDL's own handler passes every error it does not expect on to Xlib's, which ends the
// program with exit(): such an error is as fatal here, only ended in order.
int OnProtocolError(Display*, XErrorEvent* error) {
  std::fprintf(stderr, "kob: the display failed a request (error %d, request %d.%d)\n", error->error_code,
               error->request_code, error->minor_code);
  EndWithoutDisplay();
}

}  // namespace

void EndOnDisplayLoss(void (*last_words)()) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || SDL_strcmp(driver, "x11") != 0) return;
  // The libX11 that SDL opened for itself: its handlers are the whole library's.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return;
  const auto set_io_handler =
      reinterpret_cast<decltype(&XSetIOErrorHandler)>(dlsym(x11, "XSetIOErrorHandler"));
  const auto set_handler = reinterpret_cast<decltype(&XSetErrorHandler)>(dlsym(x11, "XSetErrorHandler"));
  display_lost_last_words = last_words;
  if (set_io_handler) set_io_handler(OnIoError);
  if (set_handler) set_handler(OnProtocolError);
  dlclose(x11);  // drops only the reference taken here; SDL keeps the library loaded
}
