/*
 * Fills the editor's global dot and polygon arrays with one of two fixed objects and sets it
 * spinning. StartObject resets the counts, the builders place all 300 dots by ring and segment,
 * and AddPolygon appends the faces that index them. StartSpinning then draws a first frame through
 * RunEditor, so a backend must be installed beforehand.
 */
#include "bench/bench_objects.h"

#include <cmath>
#include <initializer_list>

#include "app/editor.h"
#include "geometry/fixedl.h"
#include "state/state.h"

namespace {

constexpr int kRings = 12, kSegments = 25;
constexpr int kQuads = (kRings - 1) * kSegments;        // 275
constexpr int kSplitQuads = kMaxPolygons - 2 - kQuads;  // 123, for 400 in all
constexpr double kPi = 3.14159265358979323846;

// The segment wraps, so a ring closes on itself: Dot(2, 25) is Dot(2, 0), dot 50.
int Dot(int ring, int segment) { return ring * kSegments + segment % kSegments; }

void PlaceDot(int i, double x, double y, double z) {
  DotObject[i].ox = FromInt(static_cast<int>(std::lround(x)));
  DotObject[i].oy = FromInt(static_cast<int>(std::lround(y)));
  DotObject[i].oz = FromInt(static_cast<int>(std::lround(z)));
  DotObject[i].color = i == 0 ? 4 : 11;
}

void AddPolygon(std::initializer_list<int> vertices, int color) {
  PolygonTYPE& p = Polygon[NumOfPolygons];
  p.NumOfVertices = 0;
  for (int v : vertices) p.vertex[p.NumOfVertices++] = v;
  p.color = color;
  p.Highlighted = NumOfPolygons == 0;
  NumOfPolygons++;
}

void StartObject() {
  NewObject();
  NumOfDots = kRings * kSegments;
  NumOfPolygons = 0;
  CurrentDot = CurrentPolygon = 0;
}

}  // namespace

void MakeLimitsObject() {
  StartObject();
  for (int r = 0; r < kRings; r++) {
    const double z = -165.0 + 30.0 * r;
    const double radius = 60.0 + 100.0 * std::sin(kPi * (r + 0.5) / kRings);
    for (int s = 0; s < kSegments; s++) {
      const double a = 2 * kPi * s / kSegments;
      PlaceDot(Dot(r, s), radius * std::cos(a), radius * std::sin(a), z);
    }
  }
  // 275 side quads, of which 123 are split in two, and the caps: 400 polygons.
  int quad = 0;
  for (int r = 0; r + 1 < kRings; r++) {
    for (int s = 0; s < kSegments; s++, quad++) {
      const int a = Dot(r, s), b = Dot(r + 1, s), c = Dot(r + 1, s + 1), d = Dot(r, s + 1);
      const int color = 1 + quad % 15;
      // Spreads the 123 splits evenly: a quad is split where the integer quotient steps up. Quad 2
      // is the first, as 2 * 123 / 275 is 0 and 3 * 123 / 275 is 1.
      if (quad * kSplitQuads / kQuads != (quad + 1) * kSplitQuads / kQuads) {
        AddPolygon({a, b, c}, color);
        AddPolygon({a, c, d}, color);
      } else {
        AddPolygon({a, b, c, d}, color);
      }
    }
  }
  // Taken before AddPolygon raises the count, so it names the slot the cap is about to fill.
  PolygonTYPE& top = Polygon[NumOfPolygons];
  AddPolygon({}, 3);
  PolygonTYPE& bottom = Polygon[NumOfPolygons];
  AddPolygon({}, 7);
  top.NumOfVertices = bottom.NumOfVertices = kSegments;
  for (int s = 0; s < kSegments; s++) {
    top.vertex[s] = Dot(kRings - 1, s);
    // Runs its ring backwards, opposite to the top, so that both caps face outward.
    bottom.vertex[s] = Dot(0, kSegments - s);
  }
}

void MakeCoveringObject() {
  StartObject();
  // At the start depth of 1024 a disc of radius 200 pixels covers nearly all of the page.
  for (int r = 0; r < kRings; r++) {
    const double y = 30.0 * r;
    // Nearer rings shrink in step with their distance, so each disc looks the same size: 800 at y
    // = 0, about 542 at y = 330.
    const double radius = 200.0 * (1024.0 - y) / 256.0;
    for (int s = 0; s < kSegments; s++) {
      const double a = 2 * kPi * s / kSegments;
      PlaceDot(Dot(r, s), radius * std::cos(a), y, radius * std::sin(a));
    }
  }
  for (int p = 0; p < kMaxPolygons; p++) {
    AddPolygon({}, 1 + p % 15);
    PolygonTYPE& poly = Polygon[p];
    const int ring = p % kRings, start = p / kRings;
    poly.NumOfVertices = kSegments;
    for (int s = 0; s < kSegments; s++) poly.vertex[s] = Dot(ring, start + kSegments - s);
  }
}

void StartSpinning(BenchObject object, int view) {
  object == BenchObject::kLimits ? MakeLimitsObject() : MakeCoveringObject();
  ViewMode = view;
  XRotation = YRotation = ZRotation = 1;
  // Set before the frame is run, because RunEditor clears it at the end.
  CalculationNeeded = 1;
  RunEditor();
}
