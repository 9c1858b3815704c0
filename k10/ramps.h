// The colour ramps of the editor's palette as colours other programs understand.
#pragma once

struct Rgb8 {
  int r, g, b;
};

// The brightest shade of ramp 1..15 (palette index 16 * ramp), in 8-bit levels.
Rgb8 RampColour(int ramp);
// The ramp whose brightest shade is nearest to the colour (8-bit levels), 1..15.
int NearestRamp(double r, double g, double b);
