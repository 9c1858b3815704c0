#include "k10/object_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "k10/error.h"
#include "ui/k10file.h"

namespace {

constexpr const char* kReadError = "The file could not be read.";

}  // namespace

LoadFailure TryLoadObject(const std::string& path, std::string* sentence) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *sentence = path + ": cannot open it: " + std::strerror(errno) + ".";
    return LoadFailure::Unreadable;
  }
  const char* refusal = ReadK10(file);
  std::fclose(file);
  if (refusal) {
    *sentence = path + ": " + refusal;
    return std::strcmp(refusal, kReadError) == 0 ? LoadFailure::Unreadable : LoadFailure::OutsideDataModel;
  }
  CurrentDot = 0;
  CurrentPolygon = 0;
  DotObject[0].color = 4;
  CalculationNeeded = 1;
  return LoadFailure::None;
}

void LoadObject(const std::string& path) {
  std::string sentence;
  if (TryLoadObject(path, &sentence) != LoadFailure::None) throw K10Error(sentence);
}

void SaveObject(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw K10Error(path + ": cannot create it: " + std::strerror(errno) + ".");
  const bool written = WriteK10(file);
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::remove(path.c_str());
    throw K10Error(path + ": the object could not be written.");
  }
}
