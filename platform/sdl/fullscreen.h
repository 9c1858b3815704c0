// Full screen where no window manager makes it. SDL asks the window manager to take a window
// to full screen; on an X server with none (a bare server, Xvfb) nobody does, and SDL would
// then take the window for the screen's size while it stays as it was, so that only a corner
// of the picture shows. There the window is made borderless and moved and sized to cover its
// display, which a server without a window manager does at once.
#pragma once
#include <SDL.h>

// False on X11 when no running window manager says it does full screen.
bool WindowManagerDoesFullscreen(SDL_Window* window);
