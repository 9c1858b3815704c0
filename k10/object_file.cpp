#include "k10/object_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "k10/error.h"
#include "platform/host/openfile.h"
#include "state/state.h"
#include "ui/k10file.h"

namespace {

constexpr const char* kReadError = "The file could not be read.";

}  // namespace

LoadFailure TryLoadObject(const std::string& path, std::string* sentence, int* left_out) {
  errno = 0;
  FILE* file = OpenRegularFile(path);
  if (!file) {
    *sentence =
        path + ": cannot open it: " + (errno ? std::strerror(errno) : "it is not a regular file") + ".";
    return LoadFailure::Unreadable;
  }
  const char* refusal = ReadK10(file, left_out);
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
  int left_out = 0;
  if (TryLoadObject(path, &sentence, &left_out) != LoadFailure::None) throw K10Error(sentence);
  if (left_out > 0) std::fprintf(stderr, "k10: %s: %s\n", path.c_str(), LeftOutSentence(left_out).c_str());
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
