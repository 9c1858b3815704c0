// The page's pixels written into 32-bit window pixels at a whole-number scale, through a
// colour table.
#pragma once
#include <cstdint>

#include "platform/sdl/changed_boxes.h"

// Where the page lands in a window: its top-left pixel and the size of each page pixel.
struct PagePlacement {
  int x = 0, y = 0, scale = 1;
};

// The pixels of box (a null page shows black) through lut into pixels (pitch in pixels),
// each page pixel a scale x scale block at the placement.
void WriteScaledPage(const uint8_t* page, const uint32_t* lut, const PageBox& box, const PagePlacement& at,
                     uint32_t* pixels, int pitch);
