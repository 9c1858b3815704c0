/*
 * Draws a model as a still PNG or as a looping GIF turning about one axis. Both entry points check
 * their options and the output path before PrepareView does the costly work, and return its
 * status. StillFrame and NextFrame take no model, so PrepareView has to come before them.
 */
#include "k10/render.h"

#include <cstdio>

#include "k10/error.h"
#include "k10/gif.h"
#include "k10/output.h"
#include "state/state.h"

namespace {

// GIF delays are in hundredths of a second, and viewers slow anything under 2 down to 10:
// the editor's 60 frames a second play as 50.
constexpr int kGifDelayCs = 2;
// At 2 hundredths of a second each, 3600 frames play for 72 seconds.
constexpr int kMaxFrames = 3600;

void ParseAngles(ViewOptions& options) {
  if (options.angles_text.empty()) return;
  int a[3];
  char tail;
  // The trailing %c converts when anything follows the third number, so "90,180,0x" gives 4 and
  // "90,180" gives 2; both are refused.
  if (std::sscanf(options.angles_text.c_str(), "%d,%d,%d%c", &a[0], &a[1], &a[2], &tail) != 3)
    throw K10Error("--angles takes three half-degree angles from 0 to 719, such as 90,180,0.",
                   kBadCommandLine);
  for (int i = 0; i < 3; i++) options.angles[i] = a[i];
  options.angles_given = true;
}

}  // namespace

int RunRender(const std::string& path, const std::string& out, ViewOptions options) {
  ParseAngles(options);
  CheckOutput(out, path);
  const int status = PrepareView(path, options);
  const PalettedImage picture = Finish(StillFrame(), options);
  std::string error;
  const std::vector<uint8_t> png =
      BytesWritten(out, [&](FILE* file) { return WritePng(file, picture, &error); });
  WriteOutput(out, png);
  return status;
}

int RunTurntable(const std::string& path, const std::string& out, int frames, const std::string& axis,
                 ViewOptions options) {
  if (frames < 1 || frames > kMaxFrames) throw K10Error("--frames must be from 1 to 3600.", kBadCommandLine);
  if (axis != "x" && axis != "y" && axis != "z") throw K10Error("--axis must be x, y or z.", kBadCommandLine);
  // A square around the object would follow it about from frame to frame.
  if (options.size > 0)
    throw K10Error("--size is for still pictures; a turntable takes --scale.", kBadCommandLine);
  ParseAngles(options);
  CheckOutput(out, path);
  const int status = PrepareView(path, options);
  // These are shared state outside this function, so the two axes not chosen are cleared as well.
  XRotation = axis == "x";
  YRotation = axis == "y";
  ZRotation = axis == "z";
  // The first frame is drawn ahead of the loop because the GIF needs its size and palette to
  // start.
  PalettedImage picture = Finish(NextFrame(), options);
  LoopingGif gif(out, picture.width, picture.height, picture.rgb, kGifDelayCs);
  gif.Add(picture);
  for (int i = 1; i < frames; i++) gif.Add(Finish(NextFrame(), options));
  gif.Close();
  return status;
}
