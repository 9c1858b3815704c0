#include "ui/k10file.h"

#include <cstdint>
#include <vector>

#include "core/state.h"
#include "geometry/fixedl.h"

namespace {

// The largest file the data model allows; anything after it can only be trailing bytes,
// which the reader ignores anyway.
constexpr size_t kMaxK10Size = 2 + 6 * kMaxDots + 2 + kMaxPolygons * (4 + 2 * kMaxVertices);

void PutValue(std::vector<uint8_t>& out, int value) {
  const uint16_t v = static_cast<uint16_t>(value);   // 16-bit two's complement, wraps
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// Reads little-endian 16-bit values from the staging copy, remembering when it ran dry.
struct Reader {
  const std::vector<uint8_t>& bytes;
  size_t pos = 0;
  bool short_file = false;

  int16_t Next() {
    if (pos + 2 > bytes.size()) {
      short_file = true;
      return 0;
    }
    const uint16_t v = static_cast<uint16_t>(bytes[pos] | (bytes[pos + 1] << 8));
    pos += 2;
    return static_cast<int16_t>(v);
  }
};

struct StagedPolygon {
  int count;
  int vertex[kMaxVertices];
  int color;
};

const char* const kShortFile = "Not a K10 object file, or damaged: it ends too early.";

}  // namespace

int FirstPolygonOffTheDots() {
  for (int i = 0; i < NumOfPolygons; i++)
    for (int v = 0; v < Polygon[i].NumOfVertices; v++)
      if (Polygon[i].vertex[v] < 0 || Polygon[i].vertex[v] >= NumOfDots) return i;
  return -1;
}

bool WriteK10(FILE* file) {
  // An object outside the arrays' limits cannot be written without reading past them.
  if (NumOfDots < 1 || NumOfDots > kMaxDots || NumOfPolygons < 0 || NumOfPolygons > kMaxPolygons)
    return false;
  for (int i = 0; i < NumOfPolygons; i++)
    if (Polygon[i].NumOfVertices < 0 || Polygon[i].NumOfVertices > kMaxVertices) return false;
  if (FirstPolygonOffTheDots() >= 0) return false;
  std::vector<uint8_t> out;
  PutValue(out, NumOfDots);
  for (int i = 0; i < NumOfDots; i++) {
    PutValue(out, IntPart(DotObject[i].ox));
    PutValue(out, IntPart(DotObject[i].oy));
    PutValue(out, IntPart(DotObject[i].oz));
  }
  PutValue(out, NumOfPolygons);
  for (int i = 0; i < NumOfPolygons; i++) {
    const PolygonTYPE& p = Polygon[i];
    PutValue(out, p.NumOfVertices);
    for (int v = 0; v < p.NumOfVertices; v++) PutValue(out, p.vertex[v]);
    PutValue(out, p.color);
  }
  return std::fwrite(out.data(), 1, out.size(), file) == out.size();
}

const char* ReadK10(FILE* file) {
  std::vector<uint8_t> bytes(kMaxK10Size);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  if (std::ferror(file)) return "The file could not be read.";
  bytes.resize(got);

  Reader in{bytes};
  const int dots = in.Next();
  if (in.short_file) return kShortFile;
  if (dots < 1 || dots > kMaxDots)
    return "Not a K10 object file, or damaged: the dot count is not between 1 and 300.";

  int16_t coords[kMaxDots][3];
  for (int i = 0; i < dots; i++)
    for (int c = 0; c < 3; c++) coords[i][c] = in.Next();
  const int polygons = in.Next();
  if (in.short_file) return kShortFile;
  if (polygons < 0 || polygons > kMaxPolygons)
    return "Not a K10 object file, or damaged: the polygon count is not between 0 and 400.";

  std::vector<StagedPolygon> staged(polygons);
  for (StagedPolygon& p : staged) {
    p.count = in.Next();
    if (in.short_file) return kShortFile;
    if (p.count < 0 || p.count > kMaxVertices)
      return "Not a K10 object file, or damaged: a vertex count is not between 0 and 25.";
    for (int v = 0; v < p.count; v++) {
      p.vertex[v] = in.Next();
      if (in.short_file) return kShortFile;
      if (p.vertex[v] < 0 || p.vertex[v] >= dots)
        return "Not a K10 object file, or damaged: a polygon uses a dot the file lacks.";
    }
    p.color = in.Next();
    if (in.short_file) return kShortFile;
  }

  // Everything checked: only now does the object in memory change.
  NumOfDots = dots;
  for (int i = 0; i < dots; i++) {
    DotObject[i].ox = FromInt(coords[i][0]);
    DotObject[i].oy = FromInt(coords[i][1]);
    DotObject[i].oz = FromInt(coords[i][2]);
    DotObject[i].color = 11;
  }
  NumOfPolygons = polygons;
  for (int i = 0; i < polygons; i++) {
    Polygon[i].NumOfVertices = staged[i].count;
    for (int v = 0; v < staged[i].count; v++) Polygon[i].vertex[v] = staged[i].vertex[v];
    Polygon[i].color = staged[i].color;
    Polygon[i].Highlighted = 0;
  }
  return nullptr;
}
