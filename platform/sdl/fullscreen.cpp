#include "platform/sdl/fullscreen.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace {

bool x_error = false;
int NoteError(Display*, XErrorEvent*) {
  x_error = true;
  return 0;
}

// The values of a property of window, of the given type; empty when it has none or the window
// is gone (a window manager that ended may leave its check window's number behind).
std::vector<unsigned long> Property(Display* display, Window window, Atom name, Atom type) {
  std::vector<unsigned long> values;
  Atom actual;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  x_error = false;
  XErrorHandler before = XSetErrorHandler(NoteError);
  const int status = XGetWindowProperty(display, window, name, 0, 1024, False, type, &actual, &format, &count,
                                        &after, &data);
  XSync(display, False);
  XSetErrorHandler(before);
  if (status == Success && !x_error && data && actual == type && format == 32) {
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    values.assign(longs, longs + count);
  }
  if (data) XFree(data);
  return values;
}

}  // namespace

bool WindowManagerDoesFullscreen(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  const Window root = DefaultRootWindow(display);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  // A running window manager's check window names itself in the same property.
  const std::vector<unsigned long> manager = Property(display, root, check, XA_WINDOW);
  if (manager.empty() || Property(display, manager[0], check, XA_WINDOW) != manager) return false;
  const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  for (unsigned long atom : Property(display, root, XInternAtom(display, "_NET_SUPPORTED", False), XA_ATOM))
    if (atom == fullscreen) return true;
  return false;
}
