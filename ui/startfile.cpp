#include "ui/startfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "ui/k10file.h"

const char* FileToOpenAtStart = nullptr;

void LoadFileToOpenAtStart() {
  if (!FileToOpenAtStart) return;
  FILE* file = std::fopen(FileToOpenAtStart, "rb");
  if (!file) {
    std::fprintf(stderr, "kob: %s: cannot open it: %s.\n", FileToOpenAtStart, std::strerror(errno));
    return;
  }
  const char* refusal = ReadK10(file);
  std::fclose(file);
  if (refusal) {
    std::fprintf(stderr, "kob: %s: %s\n", FileToOpenAtStart, refusal);
    return;
  }
  CurrentDot = 0;
  CurrentPolygon = 0;
  DotObject[0].color = 4;
  CalculationNeeded = 1;
}
