/*
 * Drives the editor without a user: PrepareView checks the options, starts the editor, loads the
 * object and writes the view straight into the editor's global state, and the frame functions then
 * run the editor and capture the visible page. PrepareView has to come first, because NextFrame
 * and StillFrame take no view and draw from those globals.
 */
#include "k10/frames.h"

#include <string>

#include "app/editor.h"
#include "k10/error.h"
#include "k10/object_file.h"
#include "k10/thumbnail.h"
#include "platform/machine/machine.h"
#include "platform/machine/page_capture.h"
#include "state/state.h"
#include "state/view.h"

namespace {

struct View {
  const char* name;
  int mode;
};

const View kViews[] = {{"dots", kDotView}, {"wireframe", kWireframeView}, {"polygons", kPolygonView}};

// Both pages have been drawn, and the dot view has erased its first frame's history.
constexpr int kFramesToStandStill = 3;

}  // namespace

int PrepareView(const std::string& path, const ViewOptions& options) {
  const View* view = nullptr;
  for (const View& v : kViews)
    if (options.view == v.name) view = &v;
  if (!view) throw K10Error("--view must be polygons, wireframe or dots.", kBadCommandLine);
  const CameraPreset* camera = nullptr;
  for (const CameraPreset& c : kCameraPresets)
    if (options.camera == c.name) camera = &c;
  if (!camera) throw K10Error("--camera must be front, back, left, right, above or under.", kBadCommandLine);
  for (int a : options.angles)
    if (a < 0 || a > 719)
      throw K10Error("--angles takes three half-degree angles from 0 to 719.", kBadCommandLine);
  if (options.depth < kNearestDepth || options.depth > kFarthestDepth)
    throw K10Error("--depth must be from " + std::to_string(kNearestDepth) + " to " +
                       std::to_string(kFarthestDepth) + ".",
                   kBadCommandLine);
  if (options.scale < 1 || options.scale > 16)
    throw K10Error("--scale must be from 1 to 16.", kBadCommandLine);
  if (options.size < 0 || options.size > 4096)
    throw K10Error("--size must be from 1 to 4096.", kBadCommandLine);

  // The option checks come before this reset, so a bad option throws with the machine and the
  // editor's state untouched.
  ResetMachine();
  StartUp();
  const int status = LoadObject(path);
  ViewMode = view->mode;
  if (view->mode == kPolygonView) CalculationNeeded = 1;
  DotXAngle = options.angles_given ? options.angles[0] : camera->x;
  DotYAngle = options.angles_given ? options.angles[1] : camera->y;
  DotZAngle = options.angles_given ? options.angles[2] : camera->z;
  // The option is in whole units, while Depth is fixed point like kDefaultDepth.
  Depth = FromInt(options.depth);
  NumbersVisible = options.numbers ? 1 : 0;
  DotsVisible = options.dots ? 1 : 0;
  InfoPanelOn = options.panel ? 1 : 0;
  return status;
}

PalettedImage NextFrame() {
  RunEditor();
  return CaptureVisiblePage();
}

PalettedImage StillFrame() {
  // Two frames run here and NextFrame runs the third, the one captured.
  for (int i = 1; i < kFramesToStandStill; i++) RunEditor();
  return NextFrame();
}

PalettedImage Finish(const PalettedImage& frame, const ViewOptions& options) {
  // A size above 0 takes precedence and scale is then ignored; 0, the default, means no square
  // picture was asked for.
  if (options.size > 0) return FitToSquare(frame, options.size);
  return ScaleUp(frame, options.scale);
}
