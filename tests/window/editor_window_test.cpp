// The editor in a real window: keypad moves of the current dot with NumLock on, the spin,
// and what the dot view and the info panel show for them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// The 8x8 glyphs of the console font the program's own font is built from (PSF1: a 4-byte
// header, then one byte per glyph row; ASCII stands at its own index).
std::vector<uint8_t> ConsoleFont8x8() {
  std::vector<uint8_t> font;
  FILE* pipe = popen("gzip -dc /usr/share/consolefonts/Lat15-VGA8.psf.gz", "r");
  if (!pipe) return font;
  for (int c; (c = std::fgetc(pipe)) != EOF;) font.push_back(static_cast<uint8_t>(c));
  pclose(pipe);
  if (font.size() < 4 + 256 * 8 || font[0] != 0x36 || font[1] != 0x04 || font[3] != 8) font.clear();
  return font;
}

bool IsWhite(const Rgb& c) { return c.r > 200 && c.g > 200 && c.b > 200; }
bool IsBlack(const Rgb& c) { return c.r < 30 && c.g < 30 && c.b < 30; }
bool IsRed(const Rgb& c) { return c.r > 200 && c.g < 60 && c.b < 60; }

// Every glyph pixel of the text at page position (x, y) is white and every other pixel of
// its cells is black.
bool PageShowsText(const WindowSession& s, const std::vector<uint8_t>& font, int x, int y,
                   const std::string& text) {
  for (size_t i = 0; i < text.size(); i++) {
    const uint8_t* glyph = &font[4 + 8 * static_cast<uint8_t>(text[i])];
    for (int row = 0; row < 8; row++) {
      for (int bit = 0; bit < 8; bit++) {
        const Rgb c = s.PagePixel(x + 8 * static_cast<int>(i) + bit, y + row);
        if ((glyph[row] >> (7 - bit)) & 1 ? !IsWhite(c) : !IsBlack(c)) return false;
      }
    }
  }
  return true;
}

TEST(EditorWindow, KeypadMovesTheCurrentDotAndThePanelFollows) {
  const std::vector<uint8_t> font = ConsoleFont8x8();
  ASSERT_FALSE(font.empty()) << "cannot read the console font";
  TempDir dir;  // no kob.k10: straight into the editor
  WindowSession s(dir.path());
  ASSERT_TRUE(s.Started()) << s.Error();
  s.SetNumLock(true);
  ASSERT_TRUE(s.NumLockOn());
  ASSERT_TRUE(s.WaitFor([&] { return PageShowsText(s, font, 2, 2, "Angle RT Coord  Polygons:  0 Cur:  0"); }))
      << "the info panel of a new object did not show";

  s.Keys("md");  // the view-mode menu: dots
  // Up, down, then left three times and right once: the dot ends at ox = 20.0 on the x axis,
  // which a spin about x leaves in place, 5 pixels left of the centre.
  for (int key : {kKeypad8, kKeypad2, kKeypad4, kKeypad4, kKeypad6, kKeypad4}) s.KeypadKey(key, 1);
  s.Keys("x");

  EXPECT_TRUE(s.WaitFor([&] {
    return IsRed(s.PagePixel(155, 136)) &&
           PageShowsText(s, font, 2 + 6 * 8, 10, "X1 X= -20 Dots    :  1 Cur:  0");
  })) << "dot at (155, 136): "
      << ToString(s.PagePixel(155, 136));
  EXPECT_TRUE(PageShowsText(s, font, 2 + 6 * 8, 18, "Y0 Y=   0"));
  EXPECT_TRUE(PageShowsText(s, font, 2 + 6 * 8, 26, "Z0 Z=   0 Press '?' for HELP"));
  // No trail where the dot stood or passed.
  for (int x : {160, 157}) EXPECT_TRUE(IsBlack(s.PagePixel(x, 136))) << "trail at x = " << x;
  // The angle advances while the dot stays.
  ASSERT_TRUE(s.WaitFor([&] { return !PageShowsText(s, font, 2, 10, "X=  0"); }));
  EXPECT_TRUE(IsRed(s.PagePixel(155, 136)));

  EXPECT_EQ(s.Close(), 0) << s.Output();
}

}  // namespace
