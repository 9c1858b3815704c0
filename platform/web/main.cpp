#include <emscripten.h>

#include "app/editor.h"
#include "platform/machine/backend.h"
#include "platform/machine/machine.h"
#include "platform/web/web_backend.h"
#include "platform/web/web_files.h"

// Shows the page's "Start again" button once the program has ended.
// clang-format off
EM_JS(void, kob_ended, (), {
  if (Module.kobEnded) Module.kobEnded();
});
// clang-format on

int main() {
  ResetMachine();
  static WebBackend backend;
  backend.Open();
  InstallBackend(&backend);
  MountFiles();
  KobMain();
  backend.Present();
  PersistFiles();
  kob_ended();
  return 0;
}
