// Start-up, the frame loop and shut-down.
#pragma once

// The program's main: start-up, intro, the editor loop and shut-down. Returns the exit status.
int KobMain();
// One frame of the editor.
void RunEditor();
