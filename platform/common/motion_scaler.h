// Mouse motion in window pixels to motion counts in page pixels, by the window's current
// scale. The fraction left over is kept, so slow movement is not lost. All integer: a
// rounding error in a running remainder would let the cursor creep away from the mouse.
#pragma once
#include <cstdint>

// The window's scale as a ratio: `window` window pixels cover `page` page pixels.
struct PageRatio {
  int64_t window = 1;
  int64_t page = 1;
};

class MotionScaler {
 public:
  // Writes the whole page pixels moved.
  void Scale(int window_dx, int window_dy, PageRatio ratio, int* page_dx, int* page_dy);
  void Reset() { rest_x_ = rest_y_ = 0; }

 private:
  // The fraction of a page pixel moved but not yet counted, in 1/window_ page pixels.
  int64_t rest_x_ = 0, rest_y_ = 0;
  int64_t window_ = 1;
};

// The scale of a window of w x h showing the 320x240 page with its aspect kept.
PageRatio PageScale(int window_w, int window_h);
