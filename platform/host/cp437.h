// Code page 437: the characters of the text screen, one byte each, and their Unicode code
// points. The one table every conversion (keys, the shell's terminal, the font, file names)
// goes through.
#pragma once
#include <cstdint>

// What the VGA adapter shows for the byte, the control bytes' pictures (0x01 is a smiling
// face, 0x7F a house) included: the glyph the font needs for it.
char32_t Cp437Glyph(uint8_t byte);
// The byte as text: bytes below 0x80 are ASCII, control characters included.
char32_t UnicodeFromCp437(uint8_t byte);
// The byte of a printable character (0x20..0x7E, 0x80..0xFF), or -1 when the code page
// has none.
int Cp437FromUnicode(char32_t code_point);
