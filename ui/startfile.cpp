#include "ui/startfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/openfile.h"
#include "state/state.h"
#include "ui/k10file.h"
#include "ui/recovery.h"

const char* FileToOpenAtStart = nullptr;

void LoadFileToOpenAtStart() {
  if (!FileToOpenAtStart) return;
  errno = 0;
  FILE* file = OpenRegularFile(FileToOpenAtStart);
  if (!file) {
    const char* why = errno ? std::strerror(errno) : "it is not a regular file";
    std::fprintf(stderr, "kob: %s: cannot open it: %s.\n", FileToOpenAtStart, why);
    return;
  }
  int left_out = 0;
  const char* refusal = ReadK10(file, &left_out);
  std::fclose(file);
  if (refusal) {
    std::fprintf(stderr, "kob: %s: %s\n", FileToOpenAtStart, refusal);
    return;
  }
  CurrentDot = 0;
  CurrentPolygon = 0;
  DotObject[0].color = 4;
  CalculationNeeded = 1;
  NoteObjectStored();
  if (left_out > 0)
    std::fprintf(stderr, "kob: %s: %s\n", FileToOpenAtStart, LeftOutSentence(left_out).c_str());
}
