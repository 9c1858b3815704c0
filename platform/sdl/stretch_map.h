// Where each window pixel of a window that is no whole multiple of the page takes its page
// pixel from, as SDL's software renderer stretches a logical 320x240 into it, so that the
// page can be written straight into the window's surface there too, box by box, with the
// picture the renderer would draw.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/sdl/changed_boxes.h"

struct StretchMap {
  // The window rectangle the page covers; the rest is black.
  int x = 0, y = 0, w = 0, h = 0;
  // The page column of each of the w columns, the page row of each of the h rows.
  std::vector<uint16_t> column, row;
  // The first of the w columns (h rows) showing page column (row) i or one right of (below)
  // it; [kPageWidth] ([kPageHeight]) is w (h).
  int first_column[kPageWidth + 1] = {}, first_row[kPageHeight + 1] = {};
};

// The map of a window_w x window_h window, measured by letting SDL's software renderer draw
// a page of coordinates once; false when its picture is not a nearest-neighbour stretch of
// the whole page (every column and row shown, in order) or cannot be drawn.
bool MeasureStretch(int window_w, int window_h, StretchMap* map);

// The window rectangle that shows box.
struct WindowRect {
  int x, y, w, h;
};
WindowRect StretchedBox(const StretchMap& map, const PageBox& box);

// The pixels of box (a null page shows black) through lut into pixels (pitch in pixels), as
// map places them.
void WriteStretchedPage(const uint8_t* page, const uint32_t* lut, const PageBox& box, const StretchMap& map,
                        uint32_t* pixels, int pitch);
