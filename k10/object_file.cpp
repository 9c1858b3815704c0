#include "k10/object_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "k10/error.h"
#include "ui/objectload.h"

void LoadObject(const std::string& path) {
  const LoadedObject loaded = LoadObjectFile(path);
  if (loaded.failure != LoadFailure::None) throw K10Error(path + ": " + loaded.sentence);
  StartEditingObject(loaded.object);
  if (loaded.object.left_out > 0)
    std::fprintf(stderr, "k10: %s: %s\n", path.c_str(), LeftOutSentence(loaded.object.left_out).c_str());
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
