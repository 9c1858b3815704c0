// The visible graphics page as a paletted picture, for screenshots and the k10 tool.
#pragma once
#include "platform/host/png.h"

// The visible graphics page through the machine's colour table, 320x240 and 256 colours.
PalettedImage CaptureVisiblePage();
