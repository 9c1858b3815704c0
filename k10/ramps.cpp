#include "k10/ramps.h"

#include "platform/host/png.h"
#include "render/palette.h"

std::string ColoursOutsideSentence(int polygons) {
  return std::to_string(polygons) + (polygons == 1 ? " polygon has" : " polygons have") +
         " a colour outside 1-15; the editor draws a colour as its value modulo 16 (0 is ramp 0).";
}

Rgb8 RampColour(int colour) {
  const unsigned char* e = kob10palette + 3 * 16 * DrawnRamp(colour);
  return {ExpandLevel(e[0] & 63), ExpandLevel(e[1] & 63), ExpandLevel(e[2] & 63)};
}

int NearestRamp(double r, double g, double b) {
  int best = 1;
  double best_distance = 0;
  for (int ramp = 1; ramp <= 15; ramp++) {
    const Rgb8 c = RampColour(ramp);
    const double d = (c.r - r) * (c.r - r) + (c.g - g) * (c.g - g) + (c.b - b) * (c.b - b);
    if (ramp == 1 || d < best_distance) {
      best = ramp;
      best_distance = d;
    }
  }
  return best;
}
