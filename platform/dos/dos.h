// The two command lines the editor hands to the command interpreter, served by our own
// code: "dir *.k10 /w/p" (the object-file listing) and "command.com" (a command shell).
// Any other command line is refused with -1; no shell ever sees a command line.
#pragma once

int dos_system(const char* command);
