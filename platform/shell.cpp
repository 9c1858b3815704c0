/*
 * Starts no shell: the result is always 1, could not start.
 */
#include "platform/shell.h"

int RunCommandShell() { return 1; }
