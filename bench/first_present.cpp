// Preloaded into a program under measurement: on the program's first SDL_RenderPresent it
// writes the milliseconds since KOB_T0 (nanoseconds since the epoch, taken just before
// the program started) to the file KOB_FIRST_PRESENT_LOG. Everything else passes through.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  using Present = void (*)(SDL_Renderer*);
  static Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  static bool logged = false;
  real(renderer);
  if (logged) return;
  logged = true;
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
