// PrintScreen's pictures: the text screen in its 16 colours, the graphics page in 256, each
// written to the next free kobNNNN.png and read back with libpng.
#include "platform/sdl/screenshot.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/dos/xlib.h"
#include "platform/machine/font.h"
#include "platform/machine/machine.h"
#include "tests/k10/k10_support.h"
#include "tests/scratch_dir.h"

namespace {

TEST(Screenshot, TextScreenIsSixteenColoursAtNineBySixteen) {
  ResetMachine();
  x_text_mode();
  // The attribute's high nibble is the background and its low nibble the foreground: 0x1E is
  // colour 14 on colour 1.
  machine.text[2][5] = {'A', 0x1E};  // yellow on blue
  const PalettedImage image = CaptureScreen();
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 400);
  ASSERT_EQ(image.rgb.size(), 48u);
  EXPECT_EQ(image.rgb[14 * 3 + 0], 0xFF);  // colour 14, yellow
  EXPECT_EQ(image.rgb[14 * 3 + 2], 0x55);
  const uint8_t* glyph = kFont8x16['A'];
  for (int line = 0; line < 16; line++)
    for (int x = 0; x < 9; x++) {
      // The font has 8 bits a line, leftmost pixel in 0x80, while a cell is 9 pixels wide. The
      // ninth column must come out as background.
      const bool on = x < 8 && (glyph[line] & (0x80 >> x));
      EXPECT_EQ(image.pixels[(2 * 16 + line) * 720 + 5 * 9 + x], on ? 14 : 1) << line << "," << x;
    }
  EXPECT_EQ(image.pixels[0], 0);
}

TEST(Screenshot, TakesTheNextFreeNameAndReadsBackAsTheVisiblePage) {
  CurrentScratchDir dir("k10-screenshot");
  ASSERT_TRUE(dir.entered());
  ResetMachine();
  x_set_mode(1, 320);
  x_set_doublebuffer(240);
  x_rect_fill(10, 20, 30, 40, VisiblePageOffs, 77);
  // Palette levels go in as 6 bits and come out as 8: 0x3F becomes 0xFF, and 0x10 becomes 0x41 (16
  // * 255 / 63, about 65).
  x_put_pal_raw(reinterpret_cast<const unsigned char*>("\x3f\x00\x10"), 1, 77);
  // Occupies the second name, so the second save has to step over it to kob0002.png.
  WriteText("kob0001.png", "taken");
  const char* const expected[] = {"kob0000.png", "kob0002.png"};
  for (const char* name : expected) {
    std::string error;
    EXPECT_EQ(SaveScreenshot(&error), name) << error;
    PalettedImage back;
    ASSERT_TRUE(ReadPalettedPng(name, &back));
    const PalettedImage shown = CaptureScreen();
    EXPECT_EQ(back.width, 320);
    EXPECT_EQ(back.height, 240);
    EXPECT_TRUE(back.pixels == shown.pixels);
    EXPECT_TRUE(back.rgb == shown.rgb);
    // x 15, y 25 lies inside the filled rectangle.
    EXPECT_EQ(back.pixels[25 * 320 + 15], 77);
    EXPECT_EQ(back.rgb[77 * 3 + 0], 0xFF);
    EXPECT_EQ(back.rgb[77 * 3 + 2], 0x41);
  }
}

}  // namespace
