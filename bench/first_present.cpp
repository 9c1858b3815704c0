// Preloaded into a program under measurement. On the first present (SDL_RenderPresent, or
// an update of the window's surface) it writes the milliseconds since KOB_T0 (nanoseconds
// since the epoch, taken just before the program started) to the file KOB_FIRST_PRESENT_LOG.
// On each SIGUSR1 it appends the number of presents so far to KOB_PRESENT_COUNT_LOG, so that
// a script can take the present rate over its sample. Everything else passes through.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

volatile sig_atomic_t presents = 0;

void WriteCount(int) {
  const char* log = std::getenv("KOB_PRESENT_COUNT_LOG");
  if (!log) return;
  char text[24];
  int n = sizeof text;
  text[--n] = '\n';
  long v = presents;
  do text[--n] = static_cast<char>('0' + v % 10), v /= 10;
  while (v > 0 && n > 0);
  const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  if (write(fd, text + n, sizeof text - n) < 0) {
  }
  close(fd);
}

__attribute__((constructor)) void InstallCounter() { std::signal(SIGUSR1, WriteCount); }

// Counts a present; the first one writes the time since KOB_T0.
void Presented() {
  presents = presents + 1;
  if (presents > 1) return;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const char* t0 = std::getenv("KOB_T0");
  const char* log = std::getenv("KOB_FIRST_PRESENT_LOG");
  if (!t0 || !log) return;
  const double ms = (now.tv_sec * 1e9 + now.tv_nsec - std::strtod(t0, nullptr)) / 1e6;
  if (FILE* f = std::fopen(log, "w")) {
    std::fprintf(f, "%.1f\n", ms);
    std::fclose(f);
  }
}

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// A frame reaches the window through the renderer, or straight from the window's surface.
extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  static const auto real = Real<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  real(renderer);
  Presented();
}

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
  static const auto real = Real<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  const int result = real(window);
  Presented();
  return result;
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static const auto real = Real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  const int result = real(window, rects, count);
  Presented();
  return result;
}
