/*
 * Checks the 256-colour table at chosen entries and as a whole, then checks that SetupPalette puts
 * it into the machine. The table tests read kob10palette directly and need no machine. The last
 * test uses the editor fixture, because it compares the table with the palette the machine holds.
 */
#include "render/palette.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/dos/xlib.h"
#include "platform/machine/machine.h"
#include "tests/test_support.h"

namespace {

struct Rgb {
  int r, g, b;
};

// Each entry takes three bytes, so entry 16 is bytes 48 to 50.
Rgb Entry(int index) {
  return {kob10palette[3 * index], kob10palette[3 * index + 1], kob10palette[3 * index + 2]};
}

TEST(PaletteTable, FixedColoursAndRampEnds) {
  struct Case {
    const char* name;
    int index;
    Rgb rgb;
  } cases[] = {
      {"background", 0, {0, 0, 0}},          {"current dot", 4, {63, 0, 0}},
      {"highlight", 5, {63, 0, 63}},         {"cursor", 10, {21, 63, 21}},
      {"other dots", 11, {21, 63, 63}},      {"numbers", 14, {63, 63, 21}},
      {"frames", 15, {63, 63, 63}},          {"grey ramp top", 16, {59, 59, 59}},
      {"red shade 0", 32, {58, 17, 17}},     {"red shade 15", 47, {42, 0, 0}},
      {"yellow shade 0", 64, {62, 62, 35}},  {"brown shade 15", 143, {10, 8, 3}},
      {"peach shade 8", 168, {63, 45, 32}},  {"blue shade 15", 207, {0, 0, 63}},
      {"light grey top", 240, {63, 63, 63}}, {"light grey bottom", 255, {50, 50, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Rgb got = Entry(c.index);
    EXPECT_EQ(got.r, c.rgb.r);
    EXPECT_EQ(got.g, c.rgb.g);
    EXPECT_EQ(got.b, c.rgb.b);
  }
}

TEST(PaletteTable, RampsRunFromBrightToDarkInSixBitLevels) {
  for (int i = 0; i < 768; i++) EXPECT_LE(kob10palette[i], 63) << "byte " << i;
  // Ramp 0 is left out: entries 0 to 15 are single colours without an order. Ramp 2, shade 1
  // compares entry 33 with entry 32.
  for (int ramp = 1; ramp < 16; ramp++) {
    for (int shade = 1; shade < 16; shade++) {
      const Rgb brighter = Entry(16 * ramp + shade - 1), darker = Entry(16 * ramp + shade);
      SCOPED_TRACE(testing::Message() << "ramp " << ramp << " shade " << shade);
      EXPECT_LE(darker.r, brighter.r);
      EXPECT_LE(darker.g, brighter.g);
      EXPECT_LE(darker.b, brighter.b);
    }
  }
  // Neighbouring shades may be equal, as here, which is why the ramps are tested with "not
  // brighter" rather than "darker".
  EXPECT_EQ(std::memcmp(&kob10palette[3 * 246], &kob10palette[3 * 247], 3), 0);
}

class Palette : public EditorTest {};

TEST_F(Palette, SetupPaletteLoadsTheWholeTable) {
  x_set_mode(1, 320);  // back to the adapter's default colours
  x_set_doublebuffer(240);
  // Without this difference beforehand, the match below would prove nothing about SetupPalette.
  ASSERT_NE(std::memcmp(machine.palette, kob10palette, 768), 0);
  SetupPalette();
  EXPECT_EQ(std::memcmp(machine.palette, kob10palette, 768), 0);
}

}  // namespace
