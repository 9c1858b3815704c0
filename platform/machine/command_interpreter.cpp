// The command interpreter: the two command lines the editor runs are served by our own
// code; nothing is ever handed to a shell.
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/machine/listing.h"
#include "platform/machine/shell.h"

int dos_system(const char* command) {
  if (!command) return -1;
  if (std::strcmp(command, "dir *.k10 /w/p") == 0) return ListObjectFiles();
  if (std::strcmp(command, "command.com") == 0) return RunCommandShell();
  return -1;
}
