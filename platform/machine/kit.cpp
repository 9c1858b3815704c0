// The graphics kit on the machine's video memory. Every drawing call clips to the
// 320x240 page for any int coordinates (the fills themselves are in platform/raster), and
// only pixels inside the page are ever touched.
#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dos/xlib.h"
#include "platform/machine/backend.h"
#include "platform/machine/font.h"
#include "platform/machine/machine.h"
#include "platform/machine/pending_fills.h"
#include "platform/machine/plain_format.h"
#include "platform/machine/raster.h"

unsigned VisiblePageOffs = kPage0Offs;
unsigned HiddenPageOffs = kPage0Offs;

namespace {

using i64 = int64_t;

// The page to draw on, or nullptr for an offset that names no page. Drawing on the page
// on view changes the picture.
uint8_t* DrawTarget(unsigned page) {
  uint8_t* mem = PageMemory(page);
  if (mem && page == VisiblePageOffs) machine.picture_changed = true;
  return mem;
}

uint8_t ColorByte(int color) { return static_cast<uint8_t>(color & 0xFF); }

// Holds a triangle or fan back for the page, if the offset names one.
void QueueShape(unsigned page, int color, PendingShape shape, const int* xs, const int* ys, int n) {
  if (!PageMemoryAsIs(page)) return;
  if (page == VisiblePageOffs) machine.picture_changed = true;
  QueueFill(page, ColorByte(color), shape, xs, ys, n);
}

void ClearPages() {
  std::memset(PageMemory(kPage0Offs), 0, kPageSize);
  std::memset(PageMemory(kPage1Offs), 0, kPageSize);
}

// For each 8-pixel row of a glyph, its set pixels as a mask of 8 bytes in page order, so
// that a row of a cell inside the page is written with one 8-byte store.
constexpr std::array<uint64_t, 256> kGlyphRowMasks = [] {
  std::array<uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; bits++) {
    // Byte b of the mask is pixel b: the store is little-endian (x86 and WebAssembly both).
    uint64_t mask = 0;
    for (int b = 0; b < 8; b++)
      if ((bits >> (7 - b)) & 1) mask |= uint64_t{0xFF} << (8 * b);
    masks[bits] = mask;
  }
  return masks;
}();

uint64_t Load8(const uint8_t* at) {
  uint64_t v;
  std::memcpy(&v, at, 8);
  return v;
}

void Store8(uint8_t* at, uint64_t v) { std::memcpy(at, &v, 8); }

// Draws the glyphs of text with the first cell's top-left corner at (x, y); with a
// background, each cell's other pixels take it too.
void DrawText(i64 x, i64 y, unsigned page, int fg, const int* bg, const char* text, size_t len) {
  uint8_t* mem = DrawTarget(page);
  if (!mem || y <= -8 || y >= kPageHeight) return;
  const uint8_t fore = ColorByte(fg), back = bg ? ColorByte(*bg) : 0;
  constexpr uint64_t kEveryByte = 0x0101010101010101;
  const uint64_t fore8 = fore * kEveryByte, back8 = back * kEveryByte;
  const int row_begin = static_cast<int>(std::max<i64>(0, -y));
  const int row_end = static_cast<int>(std::min<i64>(8, kPageHeight - y));
  // Only the cells that reach into the page.
  const i64 first = x < 0 ? -x / 8 : 0;
  const i64 last = std::min<i64>(static_cast<i64>(len), first + kPageWidth / 8 + 1);
  // The line's glyphs and the masks asked for all at once: the present before a frame leaves
  // both tables out of the caches, and fetched together their lines come in the time of one.
  for (i64 i = first; i < last; i++) __builtin_prefetch(kFont8x8[static_cast<uint8_t>(text[i])]);
  for (size_t at = 0; at < sizeof kGlyphRowMasks; at += 64)
    __builtin_prefetch(reinterpret_cast<const char*>(kGlyphRowMasks.data()) + at);
  for (i64 i = first; i < static_cast<i64>(len); i++) {
    const i64 cx = x + 8 * i;
    if (cx >= kPageWidth) break;
    const uint8_t* glyph = kFont8x8[static_cast<uint8_t>(text[i])];
    if (cx >= 0 && cx + 8 <= kPageWidth) {
      for (int row = row_begin; row < row_end; row++) {
        uint8_t* at = mem + (y + row) * kPageWidth + cx;
        const uint64_t mask = kGlyphRowMasks[glyph[row]];
        // An empty row stored back as it was, not branched around: which rows of the glyphs
        // are empty follows no pattern the branch predictor learns.
        Store8(at, ((bg ? back8 : Load8(at)) & ~mask) | (fore8 & mask));
      }
      continue;
    }
    // A cell across the left or right edge, pixel by pixel.
    for (int row = row_begin; row < row_end; row++) {
      for (int bit = 0; bit < 8; bit++) {
        const i64 px = cx + bit;
        if (px < 0 || px >= kPageWidth) continue;
        uint8_t& pixel = mem[(y + row) * kPageWidth + px];
        if ((glyph[row] >> (7 - bit)) & 1) pixel = fore;
        else if (bg) pixel = back;
      }
    }
  }
}

void FormatAndDraw(int x, int y, unsigned page, int fg, const int* bg, const char* format, va_list args) {
  char small[256];
  va_list plain;
  va_copy(plain, args);
  const int plain_len = FormatPlainly(small, sizeof small, format, plain);
  va_end(plain);
  if (plain_len >= 0) {
    DrawText(x, y, page, fg, bg, small, static_cast<size_t>(plain_len));
    return;
  }
  va_list again;
  va_copy(again, args);
  const int len = std::vsnprintf(small, sizeof small, format, args);
  if (len < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(len) < sizeof small) {
    DrawText(x, y, page, fg, bg, small, static_cast<size_t>(len));
  } else {
    std::vector<char> big(static_cast<size_t>(len) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    DrawText(x, y, page, fg, bg, big.data(), static_cast<size_t>(len));
  }
  va_end(again);
}

}  // namespace

// The font is built into the program, so there is nothing to fetch from the adapter.
void x_text_init() {}

namespace {
// The program draws by the kit's page offsets; the display shows the machine's.
void SetPages(unsigned visible, unsigned hidden) {
  VisiblePageOffs = visible;
  HiddenPageOffs = hidden;
  machine.visible_page_offs = visible;
  machine.picture_changed = true;
}
}  // namespace

void x_set_mode(int, int) {
  machine.mode = VideoMode::Graphics;
  ClearPages();
  LoadDefaultPalette();
  SetPages(kPage0Offs, kPage0Offs);
}

void x_set_doublebuffer(int) { SetPages(kPage0Offs, kPage1Offs); }

void x_page_flip(int, int) {
  SetPages(HiddenPageOffs, VisiblePageOffs);
  CurrentBackend().WaitForRetrace();
}

void x_text_mode() {
  machine.mode = VideoMode::Text;
  ClearPages();
  LoadDefaultPalette();
  ClearTextScreen();
  machine.picture_changed = true;
}

void x_put_pal_raw(const unsigned char* table, int count, int first) {
  if (!table) return;
  // Entries that would land outside the 256 colours are left out.
  const i64 k_begin = std::max<i64>(0, -static_cast<i64>(first));
  const i64 k_end = std::min<i64>(count, 256 - static_cast<i64>(first));
  for (i64 k = k_begin; k < k_end; k++)
    for (int c = 0; c < 3; c++)
      machine.palette[3 * (first + k) + c] = table[3 * k + c] & 63;  // the DAC keeps 6 bits
  machine.picture_changed = true;
}

void x_put_pix(int x, int y, unsigned page, int color) {
  if (x < 0 || x >= kPageWidth || y < 0 || y >= kPageHeight) return;
  if (uint8_t* mem = DrawTarget(page)) mem[y * kPageWidth + x] = ColorByte(color);
}

int x_get_pix(int x, int y, unsigned page) {
  const uint8_t* mem = PageMemory(page);
  if (!mem || x < 0 || x >= kPageWidth || y < 0 || y >= kPageHeight) return 0;
  return mem[y * kPageWidth + x];
}

void x_line(int x0, int y0, int x1, int y1, int color, unsigned page) {
  if (uint8_t* mem = DrawTarget(page)) DrawLine(mem, ColorByte(color), x0, y0, x1, y1);
}

void x_rect_fill(int x0, int y0, int x1, int y1, unsigned page, int color) {
  if (uint8_t* mem = DrawTarget(page)) FillRect(mem, ColorByte(color), x0, y0, x1, y1);
}

// Triangles and fans are held back and written when anything looks at the page or draws
// on it otherwise; the polygon view's back-to-front overdraw then costs one write a pixel.
void x_triangle(int x0, int y0, int x1, int y1, int x2, int y2, int color, unsigned page) {
  const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
  QueueShape(page, color, PendingShape::kTriangle, xs, ys, 3);
}

void x_fan(const int* xs, const int* ys, int n, int color, unsigned page) {
  if (!xs || !ys || n < 3) return;
  QueueShape(page, color, PendingShape::kFan, xs, ys, n);
}

void x_printf(int x, int y, unsigned page, int color, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatAndDraw(x, y, page, color, nullptr, format, args);
  va_end(args);
}

void x_bgprintf(int x, int y, unsigned page, int fg, int bg, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatAndDraw(x, y, page, fg, &bg, format, args);
  va_end(args);
}
