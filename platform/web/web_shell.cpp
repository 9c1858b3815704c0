// A browser has no command shell to run: the File menu's shell says so and returns.
#include "platform/dos/conio.h"
#include "platform/machine/shell.h"

int RunCommandShell() {
  cprintf("There is no command shell in a browser: press any key to return.");
  getch();
  return 0;
}
