#include <emscripten.h>

#include <cstdlib>

#include "app/editor.h"
#include "platform/machine/backend.h"
#include "platform/machine/machine.h"
#include "platform/web/web_backend.h"
#include "platform/web/web_files.h"
#include "platform/web/web_link.h"
#include "ui/filemenu.h"
#include "ui/startfile.h"

// Shows the page's "Start again" button once the program has ended.
// clang-format off
EM_JS(void, kob_ended, (), {
  if (Module.kobEnded) Module.kobEnded();
});
// clang-format on

// For the page's uploads: the longest name the editor's dialogs can take, typed back.
extern "C" EMSCRIPTEN_KEEPALIVE int kob_longest_typed_name() { return kFilenameSize - 1; }

int main() {
  ResetMachine();
  static WebBackend backend;
  backend.Open();
  InstallBackend(&backend);
  MountFiles();
  // Recovery copies go in the stored folder, so they survive the page as on the desktop.
  setenv("XDG_STATE_HOME", "/kob/.state", 1);
  if (TakeLinkedObject()) {
    FileToOpenAtStart = kLinkedObjectPath;
    FileToOpenAtStartIsStored = false;
  }
  KobMain();
  backend.Present();
  PersistFiles();
  kob_ended();
  return 0;
}
