// A command shell in a pseudo-terminal, shown on the text screen.
#pragma once

// Runs the user's shell until it exits. Returns 0, or non-zero when it could not start.
int RunCommandShell();
// Ends the shell that RunCommandShell is running, if any, and reaps it: for a program that
// must end at once, without returning to RunCommandShell.
void EndCommandShell();
