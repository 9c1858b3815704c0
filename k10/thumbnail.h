// Square pictures of an object for icons and file-manager thumbnails.
#pragma once
#include "platform/host/png.h"

// The smallest square around every pixel that is not background (index 0), with a small
// margin, resampled nearest-neighbour to size x size; the background becomes transparent.
PalettedImage FitToSquare(const PalettedImage& frame, int size);
