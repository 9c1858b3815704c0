#include "ui/startfile.h"

#include <cstdio>

#include "ui/objectload.h"
#include "ui/recovery.h"

const char* FileToOpenAtStart = nullptr;
bool FileToOpenAtStartIsStored = true;

void LoadFileToOpenAtStart() {
  if (!FileToOpenAtStart) return;
  const LoadedObject loaded = LoadObjectFile(FileToOpenAtStart);
  if (loaded.failure != LoadFailure::None) {
    std::fprintf(stderr, "kob: %s: %s\n", FileToOpenAtStart, loaded.sentence.c_str());
    return;
  }
  StartEditingObject(loaded.object);
  if (FileToOpenAtStartIsStored) NoteObjectStored();
  if (loaded.object.left_out > 0)
    std::fprintf(stderr, "kob: %s: %s\n", FileToOpenAtStart, LeftOutSentence(loaded.object.left_out).c_str());
}
