#include "platform/sdl/window_fit.h"

#include <SDL.h>

#include "platform/machine/machine.h"
#include "platform/sdl/sdl_backend.h"

int FirstWindowScale() {
  int scale = kWindowWidth / kPageWidth;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return scale;
  while (scale > 1 && (kPageWidth * scale > usable.w || kPageHeight * scale > usable.h)) scale--;
  return scale;
}
