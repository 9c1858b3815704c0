/*
 * KobMain returns exit status 0 at once, and RunEditor changes nothing.
 */
#include "core/editor.h"

int KobMain() { return 0; }
void RunEditor() {}
