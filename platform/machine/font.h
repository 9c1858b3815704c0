// The 8x8 and 8x16 fonts, converted at build time from the console fonts and indexed by
// code page 437 byte. Each row is one byte, most significant bit leftmost.
#pragma once
#include <cstdint>

extern const uint8_t kFont8x8[256][8];
extern const uint8_t kFont8x16[256][16];
