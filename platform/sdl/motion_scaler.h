// Mouse motion in window pixels to motion counts in page pixels, by the window's current
// scale. The fraction left over is kept, so slow movement is not lost.
#pragma once

class MotionScaler {
 public:
  // scale: window pixels per page pixel. Writes the whole page pixels moved.
  void Scale(int window_dx, int window_dy, double scale, int* page_dx, int* page_dy);
  void Reset() { rest_x_ = rest_y_ = 0; }

 private:
  double rest_x_ = 0, rest_y_ = 0;
};

// Window pixels per page pixel for a window of w x h showing the 320x240 page with its aspect kept.
double PageScale(int window_w, int window_h);
