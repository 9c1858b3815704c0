// One run of the object-file reader on arbitrary bytes: the bytes either load into a valid
// object that is exactly the file's without the polygons naming dots it lacks, or are
// refused with the object in memory unchanged.
// Shared by the fuzz target and the regression tests.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "state/state.h"
#include "tests/invariants.h"
#include "ui/k10file.h"

namespace k10case {

// The file decoded independently of the reader: what a correct load must give.
struct DecodedFile {
  bool complete = false;               // every count satisfied before the bytes ran out
  bool in_model = false;               // counts within the data model (colours and indices are free)
  bool trailing = false;               // bytes left over after the last polygon
  std::vector<int> values;             // every 16-bit value, in file order
  std::vector<std::vector<int>> kept;  // vertex lists then colour of the polygons on the dots
  int left_out = 0;                    // polygons naming a dot the file lacks
};

inline DecodedFile Decode(const uint8_t* data, size_t size) {
  DecodedFile f;
  for (size_t i = 0; i + 1 < size; i += 2)
    f.values.push_back(static_cast<int16_t>(static_cast<uint16_t>(data[i] | data[i + 1] << 8)));
  const std::vector<int>& v = f.values;
  size_t at = 0;
  bool ok = true;
  auto next = [&](int& out) {
    if (at >= v.size()) return false;
    out = v[at++];
    return true;
  };
  int dots = 0, polys = 0, dummy = 0;
  if (!next(dots)) return f;
  ok = dots >= 1 && dots <= kMaxDots;
  if (dots < 0) return f;
  for (int i = 0; i < 3 * dots; i++)
    if (!next(dummy)) return f;
  if (!next(polys)) return f;
  ok = ok && polys >= 0 && polys <= kMaxPolygons;
  for (int p = 0; p < polys; p++) {
    int n = 0, index = 0, colour = 0;
    if (!next(n)) return f;
    ok = ok && n >= 0 && n <= kMaxVertices;
    std::vector<int> polygon;
    bool on_the_dots = true;
    for (int k = 0; k < n; k++) {
      if (!next(index)) return f;
      on_the_dots = on_the_dots && index >= 0 && index < dots;
      polygon.push_back(index);
    }
    if (!next(colour)) return f;  // any value loads
    polygon.push_back(colour);
    if (on_the_dots) f.kept.push_back(polygon);
    else f.left_out++;
  }
  f.complete = true;
  f.in_model = ok;
  f.trailing = 2 * at != size;
  return f;
}

struct Snapshot {
  std::vector<DotTYPE> dots;
  std::vector<PolygonTYPE> polygons;
  int num_dots, current_dot, num_polygons, current_polygon;
  int angles[3], rotation[3], view_mode;
  Fixedpoint depth;
};

inline Snapshot Take() {
  return Snapshot{std::vector<DotTYPE>(DotObject, DotObject + kMaxDots),
                  std::vector<PolygonTYPE>(Polygon, Polygon + kMaxPolygons),
                  NumOfDots,
                  CurrentDot,
                  NumOfPolygons,
                  CurrentPolygon,
                  {DotXAngle, DotYAngle, DotZAngle},
                  {XRotation, YRotation, ZRotation},
                  ViewMode,
                  Depth};
}

inline bool SameDot(const DotTYPE& a, const DotTYPE& b) {
  return a.ox == b.ox && a.oy == b.oy && a.oz == b.oz && a.wx == b.wx && a.wy == b.wy && a.wz == b.wz &&
         a.sx == b.sx && a.sy == b.sy && a.sz == b.sz && a.ex1 == b.ex1 && a.ey1 == b.ey1 && a.ex2 == b.ex2 &&
         a.ey2 == b.ey2 && a.color == b.color;
}

inline bool SamePolygon(const PolygonTYPE& a, const PolygonTYPE& b) {
  return a.NumOfVertices == b.NumOfVertices && std::memcmp(a.vertex, b.vertex, sizeof a.vertex) == 0 &&
         a.distance == b.distance && a.visible == b.visible && a.normalox == b.normalox &&
         a.normaloy == b.normaloy && a.normaloz == b.normaloz && a.normalwz == b.normalwz &&
         a.color == b.color && a.shadedcolor == b.shadedcolor && a.Highlighted == b.Highlighted;
}

// Empty when the current state equals the snapshot, else the first difference.
inline std::string Difference(const Snapshot& s) {
  for (int i = 0; i < kMaxDots; i++)
    if (!SameDot(s.dots[i], DotObject[i])) return "dot slot " + std::to_string(i) + " changed";
  for (int i = 0; i < kMaxPolygons; i++)
    if (!SamePolygon(s.polygons[i], Polygon[i])) return "polygon slot " + std::to_string(i) + " changed";
  if (s.num_dots != NumOfDots || s.current_dot != CurrentDot || s.num_polygons != NumOfPolygons ||
      s.current_polygon != CurrentPolygon)
    return "counts or selection changed";
  return {};
}

inline std::string ViewDifference(const Snapshot& s) {
  const bool same = s.angles[0] == DotXAngle && s.angles[1] == DotYAngle && s.angles[2] == DotZAngle &&
                    s.rotation[0] == XRotation && s.rotation[1] == YRotation && s.rotation[2] == ZRotation &&
                    s.view_mode == ViewMode && s.depth == Depth;
  return same ? std::string() : "loading changed the view";
}

// The object in memory before each read: fractions, a selection and stale slots, so that
// any change made by a refused read shows.
inline void MakeObjectBeforeRead() {
  ResetEditorState();
  NewObject();
  ViewMode = kPolygonView;
  DotXAngle = 40, DotYAngle = 300, XRotation = 1;
  NumOfDots = 5;
  for (int i = 0; i < kMaxDots; i++) {
    DotObject[i].ox = (i * 7 - 20) * 65536 + 0x8000;
    DotObject[i].oy = (i * 3) * 65536 + 0x1234;
    DotObject[i].oz = -(i * 5) * 65536;
    DotObject[i].sx = static_cast<int16_t>(i);
    DotObject[i].color = i == 2 ? 4 : 11;
  }
  CurrentDot = 2;
  NumOfPolygons = 2;
  for (int p = 0; p < kMaxPolygons; p++) {
    Polygon[p].NumOfVertices = 3;
    for (int k = 0; k < kMaxVertices; k++) Polygon[p].vertex[k] = (p + k) % 5;
    Polygon[p].color = 1 + p % 15;
    Polygon[p].normalox = p;
    Polygon[p].Highlighted = p == 1;
  }
  CurrentPolygon = 1;
}

// Empty when the reader behaved, else what went wrong.
inline std::string Run(const uint8_t* data, size_t size) {
  MakeObjectBeforeRead();
  const Snapshot before = Take();
  std::vector<uint8_t> bytes(data, data + size);
  bytes.push_back(0);  // fmemopen wants a buffer even for an empty file
  FILE* file = fmemopen(bytes.data(), size, "rb");
  if (!file) return "fmemopen failed";
  int left_out = -1;
  const char* refusal = ReadK10(file, &left_out);
  std::fclose(file);

  const DecodedFile f = Decode(data, size);
  if (!ViewDifference(before).empty()) return ViewDifference(before);
  if (refusal) {
    if (!*refusal) return "refused with an empty message";
    const std::string changed = Difference(before);
    if (!changed.empty()) return "refused, yet " + changed;
    if (f.complete && f.in_model && !f.trailing) return std::string("refused a valid file: ") + refusal;
    return {};
  }
  if (!f.complete || !f.in_model) return "accepted a file outside the data model";
  if (left_out != f.left_out)
    return "left out " + std::to_string(left_out) + " polygons, not " + std::to_string(f.left_out);

  // The load must be exactly the file: whole-number coordinates, colour 11, no highlight.
  const std::vector<int>& v = f.values;
  size_t at = 0;
  if (NumOfDots != v[at++]) return "dot count differs from the file";
  for (int i = 0; i < NumOfDots; i++) {
    const DotTYPE& d = DotObject[i];
    const Fixedpoint want[3] = {Fixedpoint(uint32_t(v[at]) << 16), Fixedpoint(uint32_t(v[at + 1]) << 16),
                                Fixedpoint(uint32_t(v[at + 2]) << 16)};
    at += 3;
    if (d.ox != want[0] || d.oy != want[1] || d.oz != want[2])
      return "dot " + std::to_string(i) + " differs from the file";
    if (d.color != 11) return "loaded dot " + std::to_string(i) + " not in colour 11";
  }
  if (NumOfPolygons != static_cast<int>(f.kept.size()))
    return "polygon count differs from the file's kept polygons";
  for (int p = 0; p < NumOfPolygons; p++) {
    const PolygonTYPE& g = Polygon[p];
    const std::vector<int>& want = f.kept[p];
    if (g.NumOfVertices + 1 != static_cast<int>(want.size()))
      return "vertex count of polygon " + std::to_string(p) + " differs";
    for (int k = 0; k < g.NumOfVertices; k++)
      if (g.vertex[k] != want[k]) return "vertex of polygon " + std::to_string(p) + " differs";
    if (g.color != want.back()) return "colour of polygon " + std::to_string(p) + " differs";
    if (g.Highlighted != 0) return "loaded polygon " + std::to_string(p) + " highlighted";
  }
  for (int i = NumOfDots; i < kMaxDots; i++)
    if (!SameDot(before.dots[i], DotObject[i])) return "dot slot beyond the file changed";
  for (int p = NumOfPolygons; p < kMaxPolygons; p++)
    if (!SamePolygon(before.polygons[p], Polygon[p])) return "polygon slot beyond the file changed";

  // What the load dialog does next; then the editor's rules must hold.
  CurrentDot = 0;
  CurrentPolygon = 0;
  DotObject[0].color = 4;
  return BrokenInvariant(VertexRule::DotInUse);
}

}  // namespace k10case
