// Paletted pictures and their PNG files: the screenshots of the window and the pictures of
// the k10 tool are written by the same code.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PalettedImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width * height colour indices, rows top to bottom
  std::vector<uint8_t> rgb;     // 8-bit red, green, blue per colour, at most 256 colours
  int transparent = -1;         // the index shown as transparent, or -1
};

// A 6-bit colour-table level as 8 bits, as the presenter shows it.
inline uint8_t ExpandLevel(uint8_t level) { return static_cast<uint8_t>((level << 2) | (level >> 4)); }

// Each pixel repeated factor times across and down.
PalettedImage ScaleUp(const PalettedImage& image, int factor);

// Writes image to an open file; false with *error set when libpng or the file failed.
bool WritePng(FILE* file, const PalettedImage& image, std::string* error);
bool WritePngFile(const std::string& path, const PalettedImage& image, std::string* error);
