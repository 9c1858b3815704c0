// The page written straight into the window's own surface at a whole-number scale: one
// pass through the colour table, no texture, no stretch, and only the changed rows sent.
// It gives exactly the picture SDL's software renderer draws for a logical size of
// 320x240, so the window looks the same whichever way a frame was presented.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "platform/machine/machine.h"

// Where the page lands in a window: its top-left pixel and the size of each page pixel.
struct PagePlacement {
  int x = 0, y = 0, scale = 1;
};

// The placement SDL's logical-size letterboxing gives the page in a w x h output, when
// that makes every page pixel a whole square of window pixels; false otherwise.
bool WholePagePlacement(int w, int h, PagePlacement* at);

// The window pixels of palette's 256 colours (a null palette: all black, as a missing page
// shows), worked out again only when the palette changes.
const uint32_t* ColourTable(const uint8_t* palette);

// A rectangle of page pixels.
struct PageBox {
  int x = 0, y = 0, w = kPageWidth, h = kPageHeight;
};

// The pixels of box (a null page shows black) through lut into pixels (pitch in pixels),
// each page pixel a scale x scale block at the placement.
void WriteScaledPage(const uint8_t* page, const uint32_t* lut, const PageBox& box, const PagePlacement& at,
                     uint32_t* pixels, int pitch);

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
  bool Changed(const uint8_t* page, const uint8_t* palette, ChangedBoxes* boxes) const;
  // The window now shows the boxes of page, in palette's colours.
  void Take(const uint8_t* page, const uint8_t* palette, const ChangedBoxes& boxes);
  void Forget() { valid_ = false; }

 private:
  bool valid_ = false;
  bool missing_ = false;  // a null page was shown
  uint8_t page_[kPageSize] = {};
  uint8_t palette_[sizeof machine.palette] = {};
};

enum class SurfacePresent { kUnusable, kUnchanged, kSent };

// Shows page (null: black) in palette's colours on the window's surface, sending only the
// changed boxes (in *sent, when given); repaint clears the borders and sends every row. kUnusable, with
// nothing drawn, when the surface's pixels are not laid out as the renderer's textures or the window's size
// gives no whole-number scale: the renderer must draw that frame.
SurfacePresent PresentPageOnSurface(SDL_Window* window, const uint8_t* page, const uint8_t* palette,
                                    ShownPage* shown, bool repaint, ChangedBoxes* sent = nullptr);
