// The window's title: set only when its text changes, since the editor gives it every frame.
#include <SDL.h>

#include "platform/sdl/sdl_backend.h"

void SdlBackend::SetTitle(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  if (window_) SDL_SetWindowTitle(window_, title_.c_str());
}
