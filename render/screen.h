// The editor's graphics screen.
#pragma once

// Out of the text screen (or at start-up) into the 320x240 graphics screen with two pages to
// draw on in turn and the editor's palette loaded.
void EnterGraphicsScreen();
