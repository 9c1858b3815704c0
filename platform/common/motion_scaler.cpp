#include "platform/common/motion_scaler.h"

#include "platform/machine/machine.h"

namespace {

// Moves the whole page pixels out of rest (rounding down, also for leftward motion).
int TakeWhole(int64_t& rest, int64_t window) {
  int64_t whole = rest / window;
  if (rest % window < 0) whole--;
  rest -= whole * window;
  return static_cast<int>(whole);
}

}  // namespace

void MotionScaler::Scale(int window_dx, int window_dy, PageRatio ratio, int* page_dx, int* page_dy) {
  if (ratio.window <= 0 || ratio.page <= 0) ratio = {};
  if (ratio.window != window_) {
    // The window was resized: keep the fraction, in the new unit.
    rest_x_ = rest_x_ * ratio.window / window_;
    rest_y_ = rest_y_ * ratio.window / window_;
    window_ = ratio.window;
  }
  rest_x_ += window_dx * ratio.page;
  rest_y_ += window_dy * ratio.page;
  *page_dx = TakeWhole(rest_x_, window_);
  *page_dy = TakeWhole(rest_y_, window_);
}

PageRatio PageScale(int window_w, int window_h) {
  if (window_w <= 0 || window_h <= 0) return {};
  // The smaller of w/320 and h/240 sets the scale; compared crosswise, without division.
  if (static_cast<int64_t>(window_w) * kPageHeight <= static_cast<int64_t>(window_h) * kPageWidth)
    return {window_w, kPageWidth};
  return {window_h, kPageHeight};
}
