// The editor's own frames on the headless machine: start-up, an object, a view, and the
// frame loop with no key pressed.
#pragma once
#include <string>

#include "platform/host/png.h"
#include "state/view.h"

struct ViewOptions {
  std::string view = "polygons";  // polygons, wireframe, dots
  std::string camera = "front";   // front, back, left, right, above, under
  std::string angles_text;        // "X,Y,Z" as given on the command line
  bool angles_given = false;
  int angles[3] = {0, 0, 0};        // half degrees, as the info panel shows them
  int depth = kDefaultDepth >> 16;  // whole units
  bool numbers = false, dots = false, panel = false;
  int scale = 1;  // whole-number enlargement
  int size = 0;   // > 0: a square picture of this side around the object
};

// Starts the machine and the editor, loads the object file and sets up the view; throws
// K10Error for a file that cannot be loaded or an option outside its range.
int PrepareView(const std::string& path, const ViewOptions& options);
// Runs one editor frame and returns what the screen shows after it.
PalettedImage NextFrame();
// Runs the frames that make the picture stand still (both pages drawn) and returns it.
PalettedImage StillFrame();
// Scale or size applied to a captured frame.
PalettedImage Finish(const PalettedImage& frame, const ViewOptions& options);
