// The picture the window shows: the page through the colour table, the text screen in 9x16 cells.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/common/screen_image.h"
#include "platform/machine/font.h"
#include "platform/machine/machine.h"

namespace {

// Checks the pixels made from palette entries, from a graphics page and from the text screen, each
// as 32-bit values with opaque alpha on top. The page tests pass in their own page and palette,
// while the text tests go through the global machine, which their fixture resets before each one.
// Expected colours are written out as numbers, and glyph shapes are read from the font table.
TEST(SdlScreenImage, SixBitLevelsExpandToFullEightBits) {
  struct Case {
    uint8_t level;
    uint32_t shown;
  };
  // The values agree with level << 2 | level >> 4: 32 gives 128 + 2 = 0x82, and 63 gives 252 + 3 =
  // 0xFF. A plain shift would leave full brightness at 0xFC.
  const Case cases[] = {{0, 0x00}, {1, 0x04}, {31, 0x7D}, {32, 0x82}, {62, 0xFB}, {63, 0xFF}};
  uint8_t palette[768] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.level));
    palette[3 * 200 + 0] = c.level;  // red only: the other channels must stay 0
    // The shift binds before the or, so the level lands in the red byte under the alpha.
    EXPECT_EQ(PaletteArgb(palette, 200), 0xFF000000u | c.shown << 16);
    palette[3 * 255 + 2] = c.level;  // blue of the last entry
    EXPECT_EQ(PaletteArgb(palette, 255) & 0xFF, c.shown);
  }
}

TEST(SdlScreenImage, PageShowsThroughThePalette) {
  std::vector<uint8_t> page(kPageSize, 0);
  uint8_t palette[768] = {};
  palette[3 * 7 + 1] = 63;    // colour 7 green
  palette[3 * 255 + 0] = 63;  // colour 255 red
  page[0] = 7;
  page[kPageSize - 1] = 255;
  page[5 * kPageWidth + 100] = 255;
  const int pitch = kPageWidth + 3;  // a wider pitch must not shift rows
  // The filler marks pixels that were not written. Page and output offsets differ with the row:
  // pixel 100 of row 5 lies 5 * 3 = 15 entries further on in the output.
  std::vector<uint32_t> out(pitch * kPageHeight, 0xDEADBEEF);
  RenderPage(page.data(), palette, out.data(), pitch);
  EXPECT_EQ(out[0], 0xFF00FF00u);
  EXPECT_EQ(out[(kPageHeight - 1) * pitch + kPageWidth - 1], 0xFFFF0000u);
  EXPECT_EQ(out[5 * pitch + 100], 0xFFFF0000u);
  EXPECT_EQ(out[5 * pitch + 101], 0xFF000000u);
  EXPECT_EQ(out[kPageWidth], 0xDEADBEEFu) << "wrote past the row";

  // The buffer still holds the last picture, with green at pixel 0, so black here proves that it
  // was overwritten.
  RenderPage(nullptr, palette, out.data(), pitch);
  EXPECT_EQ(out[0], 0xFF000000u) << "a missing page shows black";
}

// Gives each test a screen of blanks with the cursor at the top left, so a test sets only the
// cells it looks at. The buffer starts as zeros, which no opaque colour equals, so an unwritten
// pixel fails a comparison.
class SdlTextScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMachine();
    for (auto& row : machine.text)
      for (auto& cell : row) cell = {' ', kTextAttr};
    machine.cursor_x = machine.cursor_y = 0;
  }
  uint32_t Pixel(int x, int y) const { return out[y * kTextPixelWidth + x]; }
  void Render(bool cursor_on) { RenderTextScreen(machine, cursor_on, out.data(), kTextPixelWidth); }
  std::vector<uint32_t> out = std::vector<uint32_t>(kTextPixelWidth * kTextPixelHeight);
};

TEST_F(SdlTextScreen, CellsUseTheirAttributeAndTheNinthColumnStaysBlank) {
  const int row = 24, col = 79;           // the last cell: no write past the screen
  // In 0x9E the low four bits, 14, are yellow and bits 4 to 6, 1, are blue. Bit 7 must not
  // brighten the background. Cells are indexed row first, but Pixel takes x first.
  machine.text[row][col] = {0xDB, 0x9E};  // full block, yellow on blue, bit 7 set
  machine.text[3][2] = {'A', 0x07};
  Render(false);
  const int x0 = col * kCellWidth, y0 = row * kCellHeight;
  const uint8_t* block = kFont8x16[0xDB];
  for (int line = 0; line < kCellHeight; line++) {
    SCOPED_TRACE(line);
    for (int bit = 0; bit < 8; bit++)
      EXPECT_EQ(Pixel(x0 + bit, y0 + line), (block[line] & (0x80 >> bit)) ? 0xFFFFFF55u : 0xFF0000AAu);
    EXPECT_EQ(Pixel(x0 + 8, y0 + line), 0xFF0000AAu) << "the ninth column shows the background";
  }
  const uint8_t* a = kFont8x16['A'];
  for (int line = 0; line < kCellHeight; line++)
    for (int bit = 0; bit < 8; bit++)
      ASSERT_EQ(Pixel(2 * kCellWidth + bit, 3 * kCellHeight + line),
                (a[line] & (0x80 >> bit)) ? 0xFFAAAAAAu : 0xFF000000u);
}

TEST_F(SdlTextScreen, CursorIsAnUnderlineThatBlinks) {
  machine.cursor_x = 10;
  machine.cursor_y = 5;
  // The cell holds a blank, so yellow pixels in it can come only from the cursor, which takes the
  // cell's foreground colour.
  machine.text[5][10].attr = 0x0E;
  auto underline_lit = [&] {
    int lit = 0;
    for (int line = 0; line < kCellHeight; line++)
      for (int bit = 0; bit < 8; bit++)
        if (Pixel(10 * kCellWidth + bit, 5 * kCellHeight + line) == 0xFFFFFF55u) lit++;
    return lit;
  };
  Render(true);
  // 2 lines of 8 counted columns make 16.
  EXPECT_EQ(underline_lit(), 16) << "two full scan lines near the bottom of the cell";
  EXPECT_EQ(Pixel(10 * kCellWidth, 5 * kCellHeight + 15), 0xFF000000u);
  Render(false);
  EXPECT_EQ(underline_lit(), 0);

  // In a flat buffer, the column past the last one is the start of the next scan line, so a cursor
  // drawn there would show up at the left edge.
  machine.cursor_x = kTextCols;  // off the screen: nothing drawn, nothing broken
  Render(true);
  EXPECT_EQ(Pixel(0, 5 * kCellHeight + 13), 0xFF000000u);
}

}  // namespace
