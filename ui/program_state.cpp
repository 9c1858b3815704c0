#include "ui/program_state.h"

#include "edit/history.h"
#include "state/state.h"
#include "ui/current_file.h"
#include "ui/recovery.h"

void ResetProgramState() {
  ClearHistory();
  // The recovery mark starts on the new object, which counts as stored: it is made only to be
  // marked, and the state module's reset then clears it with everything else.
  NewObject();
  NoteObjectStored();
  ForgetCurrentFile();
  ResetEditorState();
}
