/*
 * Defines the 768-byte palette table and the setup call EnterGraphicsScreen makes.
 */
#include "render/palette.h"

const unsigned char kob10palette[768] = {};

void SetupPalette() {}
