// The page's thumbnailer: a second small program, run in a worker, that draws an object of
// the folder with the editor's own frames on the headless machine (as `k10 render --size`
// does) and gives the picture as RGBA pixels. It has a machine of its own, so the editor in
// the page is never disturbed.
#include <emscripten.h>

#include <cstdint>
#include <cstring>

#include "app/editor.h"
#include "k10/thumbnail.h"
#include "platform/machine/machine.h"
#include "platform/machine/page_capture.h"
#include "state/state.h"
#include "state/view.h"
#include "ui/objectload.h"

namespace {

constexpr int kThumbnailSize = 64;
// Both pages drawn, as k10 render waits for them.
constexpr int kFramesToStandStill = 3;
// The desktop icon's angles (half degrees): the object seen from a little above and aside.
constexpr int kAngles[3] = {30, 50, 0};

uint8_t thumbnail[kThumbnailSize * kThumbnailSize * 4];

}  // namespace

// Draws the object file at path; returns the 64x64 RGBA pixels, or null when the file does
// not load (its sentence is then what the load dialog would say, on standard error).
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* kob_thumbnail(const char* path) {
  ResetMachine();
  StartUp();
  const LoadedObject loaded = LoadObjectFile(path);
  if (loaded.failure != LoadFailure::None) return nullptr;
  StartEditingObject(loaded.object);
  ViewMode = kPolygonView;
  CalculationNeeded = 1;
  DotXAngle = kAngles[0];
  DotYAngle = kAngles[1];
  DotZAngle = kAngles[2];
  NumbersVisible = 0;
  DotsVisible = 0;
  InfoPanelOn = 0;
  for (int i = 0; i < kFramesToStandStill; i++) RunEditor();
  const PalettedImage image = FitToSquare(CaptureVisiblePage(), kThumbnailSize);
  for (int i = 0; i < kThumbnailSize * kThumbnailSize; i++) {
    const int index = image.pixels[i];
    uint8_t* out = thumbnail + 4 * i;
    for (int c = 0; c < 3; c++)
      out[c] = static_cast<size_t>(3 * index + c) < image.rgb.size() ? image.rgb[3 * index + c] : 0;
    out[3] = index == image.transparent ? 0 : 255;
  }
  return thumbnail;
}

int main() { return 0; }
