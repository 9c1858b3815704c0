/*
 * Converts the object between the editor's global arrays and the K10 format, a run of
 * little-endian 16-bit values: the dot count, three coordinates for each dot, the polygon count,
 * then for each polygon its vertex count, vertex indices and colour. Reading goes through a staged
 * K10Object that is checked in full before InstallK10Object copies it into the arrays, so a
 * refused file leaves the object in memory alone. Writing checks the counts first and yields
 * either the whole file or nothing.
 */
#include "ui/k10file.h"

#include "geometry/fixedl.h"
#include "render/colours.h"

namespace {

// The largest file the data model allows; anything after it can only be trailing bytes,
// which the reader ignores anyway.
constexpr size_t kMaxK10Size = 2 + 6 * kMaxDots + 2 + kMaxPolygons * (4 + 2 * kMaxVertices);

// The low byte goes first: 300 is 0x012C and is stored as 2C 01, and -2 is stored as FE FF.
void PutValue(std::vector<uint8_t>& out, int value) {
  const uint16_t v = static_cast<uint16_t>(value);  // 16-bit two's complement, wraps
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// Reads little-endian 16-bit values from the staging copy, remembering when it ran dry.
struct Reader {
  const std::vector<uint8_t>& bytes;
  size_t pos = 0;
  bool short_file = false;

  // Running dry returns 0 and leaves pos where it is, so short_file stays set on later calls. A
  // caller can therefore read several values and test the flag once afterwards.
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

bool NamesADot(int index, int dots) { return index >= 0 && index < dots; }

// Indices are compared with the dots now in use, so the answer can change whenever a dot is
// created or erased. A polygon without vertices is never off the dots.
bool PolygonOffTheDots(const PolygonTYPE& p) {
  for (int v = 0; v < p.NumOfVertices; v++)
    if (!NamesADot(p.vertex[v], NumOfDots)) return true;
  return false;
}

const char* const kShortFile = "Not a K10 object file, or damaged: it ends too early.";

// Reads the object out of a file's bytes; nullptr, or the sentence saying why the bytes lie
// outside the data model.
const char* ParseK10Bytes(const std::vector<uint8_t>& bytes, K10Object& staged) {
  Reader in{bytes};
  const int dots = in.Next();
  // This test precedes the range check; otherwise an empty file would read as 0 dots and be
  // refused for its count instead of its length.
  if (in.short_file) return kShortFile;
  if (dots < 1 || dots > kMaxDots)
    return "Not a K10 object file, or damaged: the dot count is not between 1 and 300.";
  staged.dots.resize(dots);
  // The loop needs no test for a short file: the dot count is already bounded, and the flag is
  // examined after the polygon count is read.
  for (K10Object::Dot& d : staged.dots) {
    d.x = in.Next();
    d.y = in.Next();
    d.z = in.Next();
  }
  const int polygons = in.Next();
  if (in.short_file) return kShortFile;
  if (polygons < 0 || polygons > kMaxPolygons)
    return "Not a K10 object file, or damaged: the polygon count is not between 0 and 400.";

  // Erasing a dot leaves the polygons' vertex numbers as they were, so files in the wild
  // hold polygons on dots the file lacks: those are left out, the rest of the object kept.
  staged.faces.clear();
  staged.faces.reserve(polygons);
  staged.left_out = 0;
  for (int i = 0; i < polygons; i++) {
    K10Object::Face p;
    p.count = in.Next();
    if (in.short_file) return kShortFile;
    // This must stay ahead of the vertex loop, which writes into an array of kMaxVertices entries.
    if (p.count < 0 || p.count > kMaxVertices)
      return "Not a K10 object file, or damaged: a vertex count is not between 0 and 25.";
    bool on_the_dots = true;
    for (int v = 0; v < p.count; v++) {
      // Reading goes on after an index that names no dot, because the remaining vertices and the
      // colour must be consumed for the next polygon to start at the right byte.
      p.vertex[v] = in.Next();
      on_the_dots = on_the_dots && NamesADot(p.vertex[v], dots);
    }
    p.color = in.Next();
    if (in.short_file) return kShortFile;
    // Later polygons move up when one is left out: if number 1 of 0 to 2 goes, the old number 2
    // becomes number 1.
    if (on_the_dots) staged.faces.push_back(p);
    else staged.left_out++;
  }
  return nullptr;
}

}  // namespace

int FirstPolygonOffTheDots() {
  for (int i = 0; i < NumOfPolygons; i++)
    if (PolygonOffTheDots(Polygon[i])) return i;
  return -1;
}

int PolygonsOffTheDots() {
  int count = 0;
  for (int i = 0; i < NumOfPolygons; i++) count += PolygonOffTheDots(Polygon[i]);
  return count;
}

std::vector<uint8_t> K10Bytes() {
  std::vector<uint8_t> out;
  if (NumOfDots < 1 || NumOfDots > kMaxDots || NumOfPolygons < 0 || NumOfPolygons > kMaxPolygons) return out;
  // Vertex counts are checked before the first value is written, so an empty result is never
  // confused with a partial one.
  for (int i = 0; i < NumOfPolygons; i++)
    if (Polygon[i].NumOfVertices < 0 || Polygon[i].NumOfVertices > kMaxVertices) return out;
  PutValue(out, NumOfDots);
  for (int i = 0; i < NumOfDots; i++) {
    // Only the whole part is stored, so a fraction in a coordinate does not survive saving and
    // loading.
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
  return out;
}

bool WriteK10(FILE* file) {
  const std::vector<uint8_t> out = K10Bytes();
  return !out.empty() && std::fwrite(out.data(), 1, out.size(), file) == out.size();
}

LoadFailure ReadK10Object(FILE* file, K10Object& staged, const char** refusal) {
  std::vector<uint8_t> bytes(kMaxK10Size);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  // fread returns a short count both at the end of the file and on an error, and ferror tells the
  // two apart.
  if (std::ferror(file)) {
    *refusal = "The file could not be read.";
    return LoadFailure::CannotRead;
  }
  // The buffer shrinks to what was read, so that Reader sees the file's real end and not the zeros
  // after it.
  bytes.resize(got);
  *refusal = ParseK10Bytes(bytes, staged);
  return *refusal ? LoadFailure::OutsideDataModel : LoadFailure::None;
}

// Makes no checks of its own: the counts and indices must already have passed ParseK10Bytes.
void InstallK10Object(const K10Object& staged) {
  NumOfDots = static_cast<int>(staged.dots.size());
  for (int i = 0; i < NumOfDots; i++) {
    DotObject[i].ox = FromInt(staged.dots[i].x);
    DotObject[i].oy = FromInt(staged.dots[i].y);
    DotObject[i].oz = FromInt(staged.dots[i].z);
    DotObject[i].color = kDotColour;
  }
  NumOfPolygons = static_cast<int>(staged.faces.size());
  for (int i = 0; i < NumOfPolygons; i++) {
    const K10Object::Face& face = staged.faces[i];
    Polygon[i].NumOfVertices = face.count;
    for (int v = 0; v < face.count; v++) Polygon[i].vertex[v] = face.vertex[v];
    Polygon[i].color = face.color;
    Polygon[i].Highlighted = 0;
  }
}

const char* ReadK10(FILE* file, int* left_out) {
  K10Object staged;
  const char* refusal = nullptr;
  if (ReadK10Object(file, staged, &refusal) != LoadFailure::None) return refusal;
  InstallK10Object(staged);
  if (left_out) *left_out = staged.left_out;
  return nullptr;
}

std::string LeftOutSentence(int left_out) {
  if (left_out == 1) return "1 polygon was left out: it uses a dot that the file does not hold.";
  return std::to_string(left_out) + " polygons were left out: they use dots that the file does not hold.";
}
