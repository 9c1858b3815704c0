// PrintScreen: what the window shows, saved as a paletted PNG in the current folder.
#pragma once
#include <string>

#include "platform/host/png.h"

// The graphics page (320x240, 256 colours) or the text screen (720x400, 16 colours).
PalettedImage CaptureScreen();
// Writes the picture to the next free kobNNNN.png in the current folder; returns its name,
// or an empty string with *error set.
std::string SaveScreenshot(std::string* error);
