// The colour ramps of the editor's palette as colours other programs understand.
#pragma once
#include <algorithm>
#include <array>
#include <string>

struct Rgb8 {
  int r, g, b;
};

// The ramp the editor draws a polygon colour with: its low 4 bits, as the shade's byte wraps.
// A file's colour outside 1..15 is outside the data model, yet drawn so.
inline int DrawnRamp(int colour) { return colour & 15; }
inline bool RampInModel(int colour) { return colour >= 1 && colour <= 15; }
// What to say of polygons whose colours are outside 1..15.
std::string ColoursOutsideSentence(int polygons);

// The brightest shade of the ramp the editor draws colour with (palette index 16 * ramp),
// in 8-bit levels; any colour is taken.
Rgb8 RampColour(int colour);
// Shade 0 (brightest) to 15 (darkest) of that ramp, in 8-bit levels.
Rgb8 RampShade(int colour, int shade);
// The ramp for a colour (8-bit levels), 1..15: the one with a shade from its brightest to its
// middle nearest in CIELAB (lightness and hue as the eye sees them), a shade lower down the
// ramp counting as a little farther.
int NearestRamp(double r, double g, double b);
// What the ramp looks like, in a word or two ("red", "grey").
const char* RampName(int ramp);
