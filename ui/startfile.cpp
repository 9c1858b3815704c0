#include "ui/startfile.h"

#include <cstdio>
#include <string>

#include "platform/dos/conio.h"
#include "platform/dos/xlib.h"
#include "render/screen.h"
#include "ui/current_file.h"
#include "ui/filemenu.h"
#include "ui/mesh_files.h"
#include "ui/objectload.h"
#include "ui/recovery.h"

const char* FileToOpenAtStart = nullptr;
bool FileToOpenAtStartIsStored = true;

namespace {

// A user who started kob from a file manager has no terminal: the reason goes on the text
// screen too, as the load dialog gives it.
void ShowFailedLoad(const LoadedObject& loaded) {
  x_text_mode();
  cprintf("LOAD OBJECT\n===========\n\n");
  ReportFailedLoad(loaded);
  cprintf("\n\nPress any key to return to editor");
  getch();
  EnterGraphicsScreen();
}

// Another format goes through k10 import, whose report the text screen shows as the load
// dialog's does.
void ImportAtStart() {
  x_text_mode();
  cprintf("LOAD OBJECT\n===========\n\n");
  std::string reason;
  if (!ImportMeshAndReport(FileToOpenAtStart, &reason)) {
    // k10's sentence names the file first, as kob's line does.
    const std::string named = std::string(FileToOpenAtStart) + ": ";
    if (reason.compare(0, named.size(), named) == 0) reason.erase(0, named.size());
    std::fprintf(stderr, "kob: %s: %s\n", FileToOpenAtStart,
                 reason.empty() ? "the import gave no object." : reason.c_str());
    std::fflush(stderr);
  }
  cprintf("\n\nPress any key to return to editor");
  getch();
  EnterGraphicsScreen();
}

}  // namespace

void LoadFileToOpenAtStart() {
  if (!FileToOpenAtStart) return;
  if (IsMeshImportName(FileToOpenAtStart)) {
    ImportAtStart();
    return;
  }
  const LoadedObject loaded = LoadObjectFile(FileToOpenAtStart);
  if (loaded.failure != LoadFailure::None) {
    std::fprintf(stderr, "kob: %s: %s\n", FileToOpenAtStart, loaded.sentence.c_str());
    std::fflush(stderr);
    ShowFailedLoad(loaded);
    return;
  }
  StartEditingObject(loaded.object);
  // An object that came in a link is nobody's file yet: it has no current file and counts
  // as changed.
  if (FileToOpenAtStartIsStored) {
    NoteObjectStored();
    SetCurrentFile(FileToOpenAtStart);
  }
  if (loaded.object.left_out > 0)
    std::fprintf(stderr, "kob: %s: %s\n", FileToOpenAtStart, LeftOutSentence(loaded.object.left_out).c_str());
}
