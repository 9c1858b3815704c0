#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/editor.h"
#include "platform/host/signals.h"
#include "platform/machine/backend.h"
#include "platform/machine/machine.h"
#include "platform/machine/shell.h"
#include "platform/sdl/command_line.h"
#include "platform/sdl/display_loss.h"
#include "platform/sdl/sdl_backend.h"
#include "ui/mesh_files.h"
#include "ui/recovery.h"
#include "ui/startfile.h"

namespace {

// With the display gone the program cannot go on; what it can still do touches no window.
void LastWordsWithoutDisplay() {
  KeepRecoveryCopy();
  EndCommandShell();
}

}  // namespace

int main(int argc, char** argv) {
  const KobCommandLine command_line = ParseKobCommandLine(argc, argv);
  if (command_line.exit_status >= 0) return command_line.exit_status;
  if (!command_line.file.empty()) FileToOpenAtStart = command_line.file.c_str();
  ReadImportLimits();
  InstallSignalHandlers();
  ResetMachine();
  // Never destroyed: a destructor run at exit would talk to a display that may be gone.
  SdlBackend& backend = *new SdlBackend;
  std::string error;
  if (!backend.Open(&error)) {
    for (char& c : error)
      if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "kob: cannot open its window: %s\n",
                 error.empty() ? "unknown SDL error" : error.c_str());
    return 1;
  }
  EndOnDisplayLoss(LastWordsWithoutDisplay);
  InstallBackend(&backend);
  const int status = KobMain();
  EndOnDisplayLoss(nullptr);  // the shut-down has kept its copy and the shell is gone
  InstallBackend(nullptr);
  // SDL is not shut down: a wake-up message of its own may still be on its way to the window,
  // and the X error it meets once the window is gone would end the program with status 1.
  // Ending the process closes the window and the sound device all the same.
  std::fflush(nullptr);
  std::_Exit(status);
}
