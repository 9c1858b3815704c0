// The window's first size: three times the page where the display's usable area holds it, so
// that a small screen gets a smaller window rather than one hanging off its edges.
#pragma once
#include <SDL.h>

// The largest whole multiple of the page, at most kWindowWidth / kPageWidth, that fits the
// usable area of the first display; 1 where not even that fits. Needs SDL's video started.
int FirstWindowScale();
// A window manager's frame counts too, known only once the window manager has framed the
// window, some events after it is up: the window, made at scale, is made smaller (and centred
// again) when the frame takes it past the usable area. False while no frame is known.
bool FitFrameOnScreen(SDL_Window* window, int scale);
