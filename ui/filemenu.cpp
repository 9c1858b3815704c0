/*
 * Runs the file menu and its dialogs on the text screen, then returns to the graphics screen.
 * Saving turns the object into bytes, hands them to SaveFile and reports the outcome; loading
 * reads into a separate object and replaces the one in memory only when that succeeded. Names with
 * a mesh extension go to the import and export code instead. The current file and the stored mark
 * change only after a save or load has worked, or for a new object.
 */
#include "ui/filemenu.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/conio.h"
#include "platform/dos/dos.h"
#include "platform/dos/xlib.h"
#include "platform/host/hostnames.h"
#include "platform/host/savefile.h"
#include "render/screen.h"
#include "state/state.h"
#include "ui/current_file.h"
#include "ui/k10file.h"
#include "ui/mesh_files.h"
#include "ui/objectload.h"
#include "ui/recovery.h"

namespace {

void ListObjectFilesOrApologise() {
  if (dos_system("dir *.k10 /w/p") != 0)
    cprintf("\nSorry but couldn't list the K10 files of the current directory\n");
}

void ReadFilename(char* filename) {
  cprintf("\n\nEnter filename (filename.K10) : ");
  cgets(filename, kFilenameSize);
}

void ReportSave(const SaveResult& result) {
  switch (result.outcome) {
    case SaveOutcome::Saved: cprintf("\n\nK10 object saved.\n"); break;
    case SaveOutcome::CannotOpen: cprintf("\n\nCannot open output file.\n"); break;
    case SaveOutcome::FailedKept:
      cprintf("\n\nThe object was not saved (%s); any old file is kept.\n", std::strerror(result.error));
      break;
    case SaveOutcome::FailedInPlace:
      cprintf("\n\nThe object was not saved (%s).\n", std::strerror(result.error));
      break;
    case SaveOutcome::LinkRefused:
      cprintf(
          "\n\nThe object was not saved: in a shared folder a link is followed only\n"
          "when it is yours or the folder owner's.\n");
      break;
  }
}

// Erasing a dot leaves polygons naming it; such a file is saved as it is, and the user told
// what a later load makes of it.
void WarnOfPolygonsOffTheDots() {
  // The numbers are indices into the Polygon array, from 0. With three such polygons, the first at
  // index 7, the message says "Polygon 7 and 2 more".
  const int count = PolygonsOffTheDots();
  if (count == 1)
    cprintf("Polygon %i uses an erased dot; loading the file leaves it out.\n", FirstPolygonOffTheDots());
  else if (count > 1)
    cprintf("Polygon %i and %i more use erased dots; loading the file leaves them out.\n",
            FirstPolygonOffTheDots(), count - 1);
}

// Writes the object to the host file and says how it went; a file it reached becomes the
// current file.
void WriteObjectAndReport(const std::string& host_path) {
  const std::vector<uint8_t> content = K10Bytes();
  // This value stands when the host path is empty, as after an empty answer to the prompt, and is
  // then reported as a file that cannot be opened.
  SaveResult result{SaveOutcome::CannotOpen, 0};
  if (content.empty())
    result = SaveResult{SaveOutcome::FailedKept, EINVAL};  // counts past the arrays: nothing to write
  else if (!host_path.empty())
    result = SaveFile(host_path, content, [&content](const std::string& path, const auto* old, int error) {
      KeepReplacedCopy(path, old, error, content);
    });
  ReportSave(result);
  // After a failed save the stored mark and the current file stay as they were, so the next Ctrl+S
  // still goes to the earlier path.
  if (result.outcome == SaveOutcome::Saved) {
    WarnOfPolygonsOffTheDots();
    NoteObjectStored();
    SetCurrentFile(host_path);
  }
}

void ReturnToEditor() {
  cprintf("\n\nPress any key to return to editor");
  getch();
  EnterGraphicsScreen();
}

}  // namespace

void SaveObject() {
  x_text_mode();
  cprintf("SAVE OBJECT\n===========\n\n");
  ListObjectFilesOrApologise();
  char filename[kFilenameSize];
  ReadFilename(filename);
  // The extension alone decides: "ship.obj" is exported, while a name with another extension or
  // none is written as K10 data.
  if (IsMeshExportName(filename)) ExportMeshAndReport(HostFileName(filename), filename);
  else WriteObjectAndReport(filename[0] != '\0' ? HostFileName(filename) : std::string());
  ReturnToEditor();
}

void SaveToCurrentFile() {
  if (CurrentFile().empty()) {
    SaveObject();
    return;
  }
  x_text_mode();
  cprintf("SAVE OBJECT\n===========\n\n");
  // The argument refers to the same string that SetCurrentFile assigns after the save. That works
  // because AbsolutePath returns a separate string before the assignment.
  WriteObjectAndReport(CurrentFile());
  ReturnToEditor();
}

void ReportFailedLoad(const LoadedObject& loaded) {
  if (loaded.failure == LoadFailure::CannotOpen) cprintf("\n\nCannot open input file.\n");
  else cprintf("\n\n%s\n", loaded.sentence.c_str());
}

void LoadObject() {
  x_text_mode();
  cprintf("LOAD OBJECT\n===========\n\n");
  ListObjectFilesOrApologise();
  char filename[kFilenameSize];
  ReadFilename(filename);
  if (IsMeshImportName(filename)) {
    ImportMeshAndReport(HostFileName(filename));
    ReturnToEditor();
    return;
  }
  const LoadedObject loaded = LoadTypedObjectFile(filename);
  if (loaded.failure != LoadFailure::None) {
    ReportFailedLoad(loaded);
  } else {
    // The recovery copy must come before StartEditingObject, which overwrites the dots and
    // polygons in memory.
    KeepRecoveryCopy();
    StartEditingObject(loaded.object);
    NoteObjectStored();
    // LoadTypedObjectFile does not hand back the host path it found, so the typed name is resolved
    // again here.
    SetCurrentFile(HostFileName(filename));
    cprintf("\n\nObject loaded.\n");
    if (loaded.object.left_out > 0) cprintf("%s\n", LeftOutSentence(loaded.object.left_out).c_str());
  }
  ReturnToEditor();
}

void FileMenu() {
  x_text_mode();
  cprintf("FILE MENU\n=========\n\n");
  cprintf("[L]oad object\n");
  cprintf("[S]ave object\n");
  cprintf("[N]ew object\n");
  cprintf("[D]os shell\n");
  cprintf("[Q]uit\n");
  cprintf("\nSelect a menu option : ");
  const int key = getche();
  // The mask keeps the argument within 0 to 255, since toupper is undefined for negative values
  // other than EOF.
  switch (std::toupper(key & 0xFF)) {
    case 'L':
      LoadObject();
      // A successful load has set this already; here it is also set after a load that failed.
      CalculationNeeded = 1;
      break;
    case 'S': SaveObject(); break;
    case 'N':
      // NewObject replaces the object, so the recovery copy is taken first, as in LoadObject.
      KeepRecoveryCopy();
      NewObject();
      NoteObjectStored();
      ForgetCurrentFile();
      break;
    case 'D':
      cprintf("\n\nType EXIT to return to KOB 1.0\n\n");
      dos_system("command.com");
      break;
    // Quitting only raises a flag; control still passes through the graphics screen below.
    case 'Q': time_to_quit = 1; break;
    default: break;
  }
  // After a load or save this is a second call, because ReturnToEditor has already made one.
  EnterGraphicsScreen();
}
