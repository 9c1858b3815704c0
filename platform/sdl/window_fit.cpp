/*
 * Picks a starting scale from the first display's usable area, then shrinks the window once its
 * borders are known, measured against the display it is on.
 */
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

bool FitFrameOnScreen(SDL_Window* window, int scale) {
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_Rect usable;
  // All-zero borders count as no frame yet, so the caller can ask again.
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0 || top + left + bottom + right == 0)
    return false;
  if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &usable) != 0) return true;
  int fits = scale;
  // With 740 usable rows and a 30-pixel title bar, scale 3 needs 750, so 2 is taken.
  while (fits > 1 &&
         (kPageWidth * fits + left + right > usable.w || kPageHeight * fits + top + bottom > usable.h))
    fits--;
  if (fits < scale) {
    SDL_SetWindowSize(window, kPageWidth * fits, kPageHeight * fits);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  return true;
}
