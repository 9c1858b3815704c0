// The colour ramps of the editor's palette as colours other programs understand.
#pragma once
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
// The ramp whose brightest shade is nearest to the colour (8-bit levels), 1..15.
int NearestRamp(double r, double g, double b);
