/*
 * Turns the machine's page or text screen into ARGB pixels in a buffer the caller owns. Page
 * drawing expands the palette into a table once per call and then looks up each pixel; text
 * drawing builds each cell from its attribute and font glyph. Both step through the output by
 * pitch, so it can be wider than the picture.
 */
#include "platform/common/screen_image.h"

#include <cstddef>

#include "platform/machine/font.h"

namespace {

constexpr uint32_t kTextColours[16] = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};

// The underline cursor covers these scan lines of its cell, as the VGA's default does.
constexpr int kCursorFirstLine = 13;
constexpr int kCursorLastLine = 14;

uint32_t Expand6(uint8_t v) {
  // Repeating the top two bits at the bottom stretches the range fully: 0 stays 0, 32 becomes 130
  // and 63 becomes 255.
  v &= 63;
  return static_cast<uint32_t>((v << 2) | (v >> 4));
}

}  // namespace

uint32_t PaletteArgb(const uint8_t* palette, int index) {
  const uint8_t* e = palette + 3 * (index & 255);
  return 0xFF000000u | Expand6(e[0]) << 16 | Expand6(e[1]) << 8 | Expand6(e[2]);
}

uint32_t TextColourArgb(int colour) { return kTextColours[colour & 15]; }

void RenderPage(const uint8_t* page, const uint8_t* palette, uint32_t* out, int pitch) {
  RenderPageRows(page, palette, 0, kPageHeight, out, pitch);
}

void RenderPageRows(const uint8_t* page, const uint8_t* palette, int first_row, int rows, uint32_t* out,
                    int pitch) {
  // Rows above the page are skipped, not drawn: first_row -2 with 5 rows becomes row 0 with 3
  // rows, and out moves on by two rows.
  if (first_row < 0) {
    rows += first_row;
    out -= static_cast<ptrdiff_t>(first_row) * pitch;
    first_row = 0;
  }
  // Stops at the page's last row: 20 rows from row 230 become 10. A start below the page makes
  // rows negative, and the loop draws nothing.
  if (rows > kPageHeight - first_row) rows = kPageHeight - first_row;
  uint32_t lut[256];
  // Without a page the palette is not read at all.
  for (int i = 0; i < 256; i++) lut[i] = page ? PaletteArgb(palette, i) : 0xFF000000u;
  static const uint8_t kNoPage[kPageWidth] = {};
  for (int y = 0; y < rows; y++) {
    uint32_t* row = out + static_cast<ptrdiff_t>(y) * pitch;
    const uint8_t* src = page ? page + (first_row + y) * kPageWidth : kNoPage;
    for (int x = 0; x < kPageWidth; x++) row[x] = lut[src[x]];
  }
}

void RenderTextScreen(const Machine& m, bool cursor_on, uint32_t* out, int pitch) {
  const bool cursor_shown =
      cursor_on && m.cursor_x >= 0 && m.cursor_x < kTextCols && m.cursor_y >= 0 && m.cursor_y < kTextRows;
  for (int r = 0; r < kTextRows; r++) {
    for (int c = 0; c < kTextCols; c++) {
      const TextCell& cell = m.text[r][c];
      const uint32_t fg = kTextColours[cell.attr & 15];
      // The background takes three bits, so the attribute's top bit has no effect: 0x9E is colour
      // 14 on colour 1.
      const uint32_t bg = kTextColours[(cell.attr >> 4) & 7];
      const uint8_t* glyph = kFont8x16[cell.ch];
      const bool cursor_here = cursor_shown && r == m.cursor_y && c == m.cursor_x;
      for (int line = 0; line < kCellHeight; line++) {
        uint32_t* px = out + (r * kCellHeight + line) * pitch + c * kCellWidth;
        const bool underline = cursor_here && line >= kCursorFirstLine && line <= kCursorLastLine;
        // The glyph's highest bit is its leftmost pixel.
        for (int bit = 0; bit < 8; bit++) px[bit] = (underline || (glyph[line] & (0x80 >> bit))) ? fg : bg;
        px[8] = bg;  // the ninth column stays blank
      }
    }
  }
}
