// A command shell in a pseudo-terminal, shown on the text screen.
#pragma once

// Runs the user's shell until it exits. Returns 0, or non-zero when it could not start.
int RunCommandShell();
