/*
 * Converts mouse motion to whole page pixels, carrying each axis's fraction into the next call.
 */
#include "platform/sdl/motion_scaler.h"

#include <algorithm>
#include <cmath>

#include "platform/machine.h"

namespace {

// Floor keeps the rest in [0, 1) for negative motion too: -0.5 gives -1 and leaves 0.5.
int TakeWhole(double& rest) {
  const double whole = std::floor(rest);
  rest -= whole;
  return static_cast<int>(whole);
}

}  // namespace

void MotionScaler::Scale(int window_dx, int window_dy, double scale, int* page_dx, int* page_dy) {
  if (scale <= 0) scale = 1;
  rest_x_ += window_dx / scale;
  rest_y_ += window_dy / scale;
  *page_dx = TakeWhole(rest_x_);
  *page_dy = TakeWhole(rest_y_);
}

double PageScale(int window_w, int window_h) {
  const double s = std::min(static_cast<double>(window_w) / kPageWidth,
                            static_cast<double>(window_h) / kPageHeight);
  return s > 0 ? s : 1;
}
