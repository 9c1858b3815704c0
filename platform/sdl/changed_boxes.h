// The boxes of the page that a new frame changed against what the window shows: few and
// tight, so that what is sent stays near what changed.
#pragma once
#include <cstdint>

#include "platform/machine/machine.h"

// A rectangle of page pixels.
struct PageBox {
  int x = 0, y = 0, w = kPageWidth, h = kPageHeight;
};

// The boxes a new frame changed: few and tight, so that what is sent stays near what changed.
constexpr int kMaxChangedBoxes = 64;
struct ChangedBoxes {
  int count = 0;
  PageBox box[kMaxChangedBoxes];
  long changed_pixels = 0;  // page pixels that differ from what was shown
  long Area() const;        // page pixels the boxes cover, overlaps counted once per box
};

// What the window shows of the page, to find the pixels a new frame changes.
class ShownPage {
 public:
  // The boxes holding every pixel that differs from what was shown (the whole page after
  // Forget or a colour change): the changed runs of each row, each joined to the box of the
  // row above that it adds the fewest unchanged pixels to, when those cost less than another
  // box; then the pairs of boxes whose union adds the fewest merged, while that is less than
  // a box costs or more than kMaxChangedBoxes are left. False when the picture is the same.
  // From then on the window is taken to show page in palette's colours: the caller sends the
  // boxes, or calls Forget when it cannot.
  bool TakeChanges(const uint8_t* page, const uint8_t* palette, ChangedBoxes* boxes);
  void Forget() { valid_ = false; }

 private:
  bool valid_ = false;
  bool missing_ = false;  // a null page was shown
  uint8_t page_[kPageSize] = {};
  uint8_t palette_[sizeof machine.palette] = {};
};
