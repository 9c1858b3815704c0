// Running the real k10 and kob programs on real files, and reading what they write.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/host/png.h"

struct RunResult {
  int status = -1;       // exit status, or 128 + signal
  std::string out, err;  // standard output and standard error
};

// Runs program with args in working_dir (the current directory when empty). With
// file_size_limit >= 0 no file it writes may grow past that many bytes, as on a full disk.
RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::string& working_dir = "", long file_size_limit = -1);
inline RunResult RunK10(const std::vector<std::string>& args, const std::string& working_dir = "") {
  return Run(K10_BINARY, args, working_dir);
}
std::string SampleObject(const std::string& name);  // the path of objects/<name>

// Decodes a PNG with libpng, keeping its palette (false for a file that is not a paletted PNG).
bool ReadPalettedPng(const std::string& path, PalettedImage* image);

// An object as sets of whole-number points, independent of dot numbering, polygon order
// and each polygon's first vertex.
struct CanonicalObject {
  std::vector<std::array<int, 3>> dots;                                   // sorted
  std::vector<std::pair<int, std::vector<std::array<int, 3>>>> polygons;  // ramp, corners; sorted
  bool operator==(const CanonicalObject&) const = default;
};
CanonicalObject CanonicalFromArrays();  // the object in the editor's arrays
// Loads a .k10 file into the arrays through the editor's reader; false when refused.
bool LoadK10(const std::string& path);
// Writes raw 16-bit values as a .k10 file.
void WriteValues(const std::string& path, const std::vector<int>& values);
void WriteText(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);
