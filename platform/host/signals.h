// The signals a desktop sends a program it wants gone (INT, TERM, HUP) only set a flag here;
// the backends turn it into an ordinary quit at their next wait, so a save under way always
// finishes. SIGXFSZ is ignored, so a write past a file-size limit fails with EFBIG and is
// reported like any failed save instead of killing the program.
#pragma once

void InstallSignalHandlers();
// True once INT, TERM or HUP has arrived.
bool QuitSignalled();
// Becomes readable when INT, TERM or HUP arrives: for a backend whose waits go on through a
// signal. -1 until InstallSignalHandlers.
int QuitSignalDescriptor();
