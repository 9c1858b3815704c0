// The editor's 256-colour palette.
#pragma once

extern const unsigned char kob10palette[768];

void SetupPalette();
