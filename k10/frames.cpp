#include "k10/frames.h"

#include "app/editor.h"
#include "k10/error.h"
#include "k10/object_file.h"
#include "k10/thumbnail.h"
#include "platform/machine/machine.h"
#include "platform/machine/page_capture.h"
#include "state/state.h"

namespace {

struct Camera {
  const char* name;
  int x, y, z;  // the camera menu's angles, in half degrees
};

const Camera kCameras[] = {
    {"front", 0, 0, 0},   {"back", 0, 360, 0},  {"left", 0, 180, 0},
    {"right", 0, 540, 0}, {"above", 540, 0, 0}, {"under", 180, 0, 0},
};

struct View {
  const char* name;
  int mode;
};

const View kViews[] = {{"dots", 0}, {"wireframe", 1}, {"polygons", 2}};

// Both pages have been drawn, and the dot view has erased its first frame's history.
constexpr int kFramesToStandStill = 3;

}  // namespace

void PrepareView(const std::string& path, const ViewOptions& options) {
  const View* view = nullptr;
  for (const View& v : kViews)
    if (options.view == v.name) view = &v;
  if (!view) throw K10Error("--view must be polygons, wireframe or dots.");
  const Camera* camera = nullptr;
  for (const Camera& c : kCameras)
    if (options.camera == c.name) camera = &c;
  if (!camera) throw K10Error("--camera must be front, back, left, right, above or under.");
  for (int a : options.angles)
    if (a < 0 || a > 719) throw K10Error("--angles takes three half-degree angles from 0 to 719.");
  if (options.depth < 700 || options.depth > 3000) throw K10Error("--depth must be from 700 to 3000.");
  if (options.scale < 1 || options.scale > 16) throw K10Error("--scale must be from 1 to 16.");
  if (options.size < 0 || options.size > 4096) throw K10Error("--size must be from 1 to 4096.");

  ResetMachine();
  StartUp();
  LoadObject(path);
  ViewMode = view->mode;
  if (view->mode == 2) CalculationNeeded = 1;
  DotXAngle = options.angles_given ? options.angles[0] : camera->x;
  DotYAngle = options.angles_given ? options.angles[1] : camera->y;
  DotZAngle = options.angles_given ? options.angles[2] : camera->z;
  Depth = options.depth * 65536;
  NumbersVisible = options.numbers ? 1 : 0;
  DotsVisible = options.dots ? 1 : 0;
  InfoPanelOn = options.panel ? 1 : 0;
}

PalettedImage NextFrame() {
  RunEditor();
  return CaptureVisiblePage();
}

PalettedImage StillFrame() {
  for (int i = 1; i < kFramesToStandStill; i++) RunEditor();
  return NextFrame();
}

PalettedImage Finish(const PalettedImage& frame, const ViewOptions& options) {
  if (options.size > 0) return FitToSquare(frame, options.size);
  return ScaleUp(frame, options.scale);
}
