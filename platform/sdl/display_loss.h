// Losing the display (the X server ending, an ssh -X link dropped, the window destroyed by
// another program) ends the program at once. Xlib's own way out would be exit(), whose
// clean-up waits on the dead connection for ever.
#pragma once

// From now on, when the connection to the X server breaks or the server fails one of our
// requests: one line on standard error, then last_words (which must not touch the display),
// then the program ends with status 1 without running any destructor. Does nothing when SDL
// does not drive an X display.
void EndOnDisplayLoss(void (*last_words)());
