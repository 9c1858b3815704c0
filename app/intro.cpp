#include "app/intro.h"

#include <cstring>

#include "geometry/lighting.h"
#include "geometry/rotate.h"
#include "geometry/visibility.h"
#include "kob_version.h"
#include "platform/dos/conio.h"
#include "platform/dos/xlib.h"
#include "render/colours.h"
#include "render/infopanel.h"
#include "render/polyview.h"
#include "state/state.h"
#include "ui/objectload.h"
#include "ui/recovery.h"

namespace {

constexpr int kTextColour = kDotColour;
constexpr int kCentreX = 160;

// Credit lines: the first at most 16 characters, the second at most 30.
const char* const kCreditLine = "Polygon Workshop";
const char* const kSecondCreditLine = "Edit, spin and shade 3D shapes";

// x of a line of 8-pixel characters centred on the screen.
int CentredX(const char* text) { return kCentreX - 4 * static_cast<int>(std::strlen(text)); }

void DrawTitle() {
  x_printf(CentredX(kCreditLine), 56, HiddenPageOffs, kTextColour, "%s", kCreditLine);
  x_printf(128, 64, HiddenPageOffs, kTextColour, "presents");
  x_printf(124, 192, HiddenPageOffs, kTextColour, "KOB v" KOB_VERSION);
  x_printf(CentredX(kSecondCreditLine), 200, HiddenPageOffs, kTextColour, "%s", kSecondCreditLine);
}

}  // namespace

void DrawIntroFrame() {
  RotateDots();
  SortPolygons();
  CheckForVisibility();
  RotateNormals();
  CalculateColor();
  DrawPolygons();
  DrawTitle();
  UpdateInfoPanel();
  x_page_flip(0, 0);
}

bool StartIntroSpin(const char* file) {
  // Only a regular file, so that a FIFO of that name cannot hold up the start. A file the
  // reader refuses leaves the object alone; the intro is then skipped, silently like a
  // missing file. Polygons on dots the file lacks are left out, as a load leaves them.
  const LoadedObject loaded = LoadTypedObjectFile(file);
  if (loaded.failure != LoadFailure::None) return false;
  InstallK10Object(loaded.object);  // only shown: the current dot and polygon stay as they are
  NoteObjectStored();               // as loaded: closing during the intro keeps no copy of it

  CalculateNormals();
  XRotation = 1;
  YRotation = 1;
  ZRotation = 0;
  return true;
}

void Intro() {
  if (!StartIntroSpin("kob.k10")) return;
  for (;;) {
    DrawIntroFrame();
    if (kbhit()) {
      getch();
      return;
    }
  }
}
