#include "k10/ramps.h"

#include <cmath>

#include "platform/host/png.h"
#include "render/palette.h"

std::string ColoursOutsideSentence(int polygons) {
  return std::to_string(polygons) + (polygons == 1 ? " polygon has" : " polygons have") +
         " a colour outside 1-15; the editor draws a colour as its value modulo 16 (0 is ramp 0).";
}

Rgb8 RampColour(int colour) { return RampShade(colour, 0); }

Rgb8 RampShade(int colour, int shade) {
  const unsigned char* e = kob10palette + 3 * (16 * DrawnRamp(colour) + (shade & 15));
  return {ExpandLevel(e[0] & 63), ExpandLevel(e[1] & 63), ExpandLevel(e[2] & 63)};
}

namespace {

// sRGB (8-bit levels) to CIELAB under D65.
std::array<double, 3> Lab(double r, double g, double b) {
  auto linear = [](double c) {
    c = std::clamp(c, 0.0, 255.0) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const double lr = linear(r), lg = linear(g), lb = linear(b);
  const double x = (0.4124 * lr + 0.3576 * lg + 0.1805 * lb) / 0.95047;
  const double y = 0.2126 * lr + 0.7152 * lg + 0.0722 * lb;
  const double z = (0.0193 * lr + 0.1192 * lg + 0.9505 * lb) / 1.08883;
  auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// A face is drawn with any shade of its ramp, the brightest where the light falls on it
// full: a colour is matched against the upper half, a shade further down the ramp costing
// this much more per step, so of two ramps that share a colour the one it begins goes first.
constexpr int kShadesMatched = 9;  // the brightest to the middle
constexpr double kCostPerShade = 2.0;

}  // namespace

int NearestRamp(double r, double g, double b) {
  const std::array<double, 3> want = Lab(r, g, b);
  int best = 1;
  double best_distance = 0;
  for (int ramp = 1; ramp <= 15; ramp++)
    for (int shade = 0; shade < kShadesMatched; shade++) {
      const Rgb8 c = RampShade(ramp, shade);
      const std::array<double, 3> have = Lab(c.r, c.g, c.b);
      const double d =
          std::hypot(want[0] - have[0], want[1] - have[1], want[2] - have[2]) + kCostPerShade * shade;
      if ((ramp == 1 && shade == 0) || d < best_distance) {
        best = ramp;
        best_distance = d;
      }
    }
  return best;
}

const char* RampName(int ramp) {
  static const char* const kNames[16] = {"interface",  "grey",   "red",   "green",     "yellow", "cyan",
                                         "slate blue", "purple", "brown", "dark grey", "peach",  "mid grey",
                                         "blue",       "orange", "pink",  "white"};
  return kNames[DrawnRamp(ramp)];
}
