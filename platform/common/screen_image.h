// The machine's screen as 32-bit ARGB pixels: the visible page through the colour table,
// or the text screen in 9x16 cells. Pure, so tests can check pixels without a window.
#pragma once
#include <cstdint>

#include "platform/machine/machine.h"

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr int kTextPixelWidth = kTextCols * kCellWidth;    // 720
constexpr int kTextPixelHeight = kTextRows * kCellHeight;  // 400

// A colour-table entry of 6-bit levels as ARGB; level v shows as (v << 2) | (v >> 4).
uint32_t PaletteArgb(const uint8_t* palette, int index);
// One of the 16 colours of a text attribute's nibble.
uint32_t TextColourArgb(int colour);

// 320x240 pixels; pitch is in pixels. A missing page (null) shows black.
void RenderPage(const uint8_t* page, const uint8_t* palette, uint32_t* out, int pitch);
// Only page rows first_row .. first_row + rows - 1; out is where first_row goes.
void RenderPageRows(const uint8_t* page, const uint8_t* palette, int first_row, int rows, uint32_t* out,
                    int pitch);
// 720x400 pixels of the machine's text screen; the cursor's underline only when cursor_on.
void RenderTextScreen(const Machine& m, bool cursor_on, uint32_t* out, int pitch);
