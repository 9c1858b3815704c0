#include "render/screen.h"

#include "platform/dos/xlib.h"
#include "render/palette.h"

void EnterGraphicsScreen() {
  x_set_mode(1, 320);
  x_set_doublebuffer(240);
  SetupPalette();  // the mode change brings back the adapter's own colours
}
