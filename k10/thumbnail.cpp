/*
 * Scans for the bounding box of the nonzero pixels, widens it to a centred square with a margin,
 * then walks the output pixels and picks one source pixel for each. Output that falls outside the
 * frame keeps index 0.
 */
#include "k10/thumbnail.h"

#include <algorithm>

PalettedImage FitToSquare(const PalettedImage& frame, int size) {
  int left = frame.width, right = -1, top = frame.height, bottom = -1;
  for (int y = 0; y < frame.height; y++)
    for (int x = 0; x < frame.width; x++)
      if (frame.pixels[static_cast<size_t>(y) * frame.width + x] != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) {  // nothing drawn: the whole frame
    left = top = 0;
    right = frame.width - 1;
    bottom = frame.height - 1;
  }
  const int content = std::max(right - left + 1, bottom - top + 1);
  // The margin is at least 2 pixels on each side: content 100 gives 6 and side 112, content 20
  // gives 2 and side 24.
  const int side = content + std::max(2, content / 16) * 2;
  // May be negative: columns 0..99 with side 112 give x0 = -6, which is why each sample is checked
  // against the frame below.
  const int x0 = (left + right + 1 - side) / 2, y0 = (top + bottom + 1 - side) / 2;

  PalettedImage out;
  out.width = out.height = size;
  out.rgb = frame.rgb;
  out.transparent = 0;
  out.pixels.assign(static_cast<size_t>(size) * size, 0);
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      const int sx = x0 + static_cast<int>(static_cast<long>(x) * side / size);
      const int sy = y0 + static_cast<int>(static_cast<long>(y) * side / size);
      if (sx >= 0 && sx < frame.width && sy >= 0 && sy < frame.height)
        out.pixels[static_cast<size_t>(y) * size + x] =
            frame.pixels[static_cast<size_t>(sy) * frame.width + sx];
    }
  return out;
}
