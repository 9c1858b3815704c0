/*
 * Tests the editor's global state against its data model and words the first rule that fails.
 * BrokenInvariant runs the dot rules, then the polygon rules, then the view rules, and stops at
 * the first text that isn't empty. The order matters for the message: the polygon rules use the
 * dot count as a limit, so a bad count is reported as such and not as a bad vertex.
 */
#include "tests/invariants.h"

#include <string>

#include "state/state.h"

namespace {

std::string Say(const char* what, int index, int value) {
  return std::string(what) + " (index " + std::to_string(index) + ", value " + std::to_string(value) + ")";
}

std::string BrokenDotRule() {
  // Must come before the loop below, which would otherwise read past the dot table on a count over
  // the maximum.
  if (NumOfDots < 1 || NumOfDots > kMaxDots) return Say("dot count outside 1..300", 0, NumOfDots);
  if (CurrentDot < 0 || CurrentDot >= NumOfDots) return Say("current dot not in use", CurrentDot, NumOfDots);
  for (int i = 0; i < NumOfDots; i++) {
    const int want = i == CurrentDot ? 4 : 11;
    if (DotObject[i].color != want)
      return Say("dot colour is not 4 on the current dot and 11 elsewhere", i, DotObject[i].color);
  }
  return {};
}

std::string BrokenPolygonRule(VertexRule rule) {
  if (NumOfPolygons < 0 || NumOfPolygons > kMaxPolygons)
    return Say("polygon count outside 0..400", 0, NumOfPolygons);
  // With no polygons the current index has to rest at 0, although no polygon 0 exists.
  const bool current_ok =
      NumOfPolygons == 0 ? CurrentPolygon == 0 : CurrentPolygon >= 0 && CurrentPolygon < NumOfPolygons;
  if (!current_ok) return Say("current polygon not in use", CurrentPolygon, NumOfPolygons);
  // With 5 dots in use, a vertex index of 7 passes under AnySlot but is broken under DotInUse.
  const int limit = rule == VertexRule::DotInUse ? NumOfDots : kMaxDots;
  for (int i = 0; i < NumOfPolygons; i++) {
    const PolygonTYPE& p = Polygon[i];
    // Loading clears every highlight, so the current polygon may carry 0 until the next selection.
    if (p.Highlighted != 0 && (p.Highlighted != 1 || i != CurrentPolygon))
      return Say("highlight on a polygon that is not current", i, p.Highlighted);
    // Bounds the count first, so that the loop over the vertices stays inside the polygon's array.
    if (p.NumOfVertices < 0 || p.NumOfVertices > kMaxVertices)
      return Say("vertex count outside 0..25", i, p.NumOfVertices);
    for (int v = 0; v < p.NumOfVertices; v++)
      if (p.vertex[v] < 0 || p.vertex[v] >= limit) return Say("vertex index names no dot", i, p.vertex[v]);
  }
  return {};
}

std::string BrokenViewRule() {
  const int angles[3] = {DotXAngle, DotYAngle, DotZAngle};
  for (int a = 0; a < 3; a++)
    if (angles[a] < 0 || angles[a] > 719) return Say("angle outside 0..719", a, angles[a]);
  // Depth is fixed point with 16 fraction bits; both ends of the range are allowed.
  if (Depth < 700 * 65536 || Depth > 3000 * 65536) return Say("depth outside 700.0..3000.0", 0, Depth);
  return {};
}

}  // namespace

std::string BrokenInvariant(VertexRule rule) {
  std::string why = BrokenDotRule();
  if (why.empty()) why = BrokenPolygonRule(rule);
  if (why.empty()) why = BrokenViewRule();
  return why;
}
