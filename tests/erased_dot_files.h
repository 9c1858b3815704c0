// Object files as the original program writes them after dots were erased: erasing never
// renumbers the polygons, so their vertex numbers may reach the dot count or beyond. A load
// keeps the polygons on the file's dots and leaves the others out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "state/state.h"

struct ErasedDotFile {
  struct Face {
    std::vector<int> vertices;
    int color;
  };
  const char* name;
  std::vector<int16_t> values;  // the file, value by value
  int dots;
  std::vector<Face> kept;  // the polygons a load keeps, in file order
  int left_out;
};

inline const std::vector<ErasedDotFile>& ErasedDotFiles() {
  static const std::vector<ErasedDotFile> files = {
      // A triangle over dots 0 1 2, then dot 2 erased: its last vertex is the dot count.
      {"last dot erased", {2, 0, 0, 0, 10, 0, 0, 1, 3, 0, 1, 2, 2}, 2, {}, 1},
      // Dots 3 and 2 of four erased: a quad reaches beyond the dot count, a segment stays.
      {"two dots erased",
       {2, 5, 5, 5, -5, -5, -5, 3, 4, 0, 1, 2, 3, 7, 2, 0, 1, 9, 3, 1, 0, 2, 4},
       2,
       {{{0, 1}, 9}},
       2},
      // Several polygons, some on the dots and some not, one with no vertices at all.
      {"several polygons",
       {4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 5, 3,  0, 1,
        2, 1, 3, 3, 4, 5, 2, 3, 0, 2, 3,  3,  1,  6, 15, 0, 4},
       4,
       {{{0, 1, 2}, 1}, {{0, 2, 3}, 3}, {{}, 4}},
       2},
  };
  return files;
}

inline std::vector<uint8_t> FileBytes(const std::vector<int16_t>& values) {
  std::vector<uint8_t> out;
  for (int16_t v : values) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF));
  }
  return out;
}

// Empty when the object in memory holds the file's dots and exactly its kept polygons.
inline std::string DifferenceFromKept(const ErasedDotFile& file) {
  if (NumOfDots != file.dots) return "dot count " + std::to_string(NumOfDots);
  if (NumOfPolygons != static_cast<int>(file.kept.size()))
    return "polygon count " + std::to_string(NumOfPolygons);
  for (int p = 0; p < NumOfPolygons; p++) {
    const ErasedDotFile::Face& want = file.kept[p];
    std::vector<int> got(Polygon[p].vertex, Polygon[p].vertex + Polygon[p].NumOfVertices);
    if (got != want.vertices || Polygon[p].color != want.color) return "polygon " + std::to_string(p);
  }
  return {};
}
