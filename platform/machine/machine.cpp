#include "platform/machine/machine.h"

#include <cstring>

#include "platform/host/trace.h"
#include "platform/machine/pending_fills.h"

Machine machine;

namespace {

void SetRgb(int index, int r, int g, int b) {
  machine.palette[3 * index + 0] = static_cast<uint8_t>(r);
  machine.palette[3 * index + 1] = static_cast<uint8_t>(g);
  machine.palette[3 * index + 2] = static_cast<uint8_t>(b);
}

// One of the adapter's 24-colour hue wheels: blue, magenta, red, yellow, green, cyan and
// back toward blue, each channel stepping through the five levels of the block.
void SetHueWheel(int first, const int (&level)[5]) {
  for (int step = 0; step < 24; step++) {
    const int phase = step / 4, offset = step % 4;
    // Rising and falling channel levels for each sixth of the wheel.
    const int up = level[offset], down = level[4 - offset], top = level[4], low = level[0];
    int r = low, g = low, b = low;
    // clang-format off
    switch (phase) {
      case 0: r = up;   g = low;  b = top;  break;  // blue -> magenta
      case 1: r = top;  g = low;  b = down; break;  // magenta -> red
      case 2: r = top;  g = up;   b = low;  break;  // red -> yellow
      case 3: r = down; g = top;  b = low;  break;  // yellow -> green
      case 4: r = low;  g = top;  b = up;   break;  // green -> cyan
      case 5: r = low;  g = down; b = top;  break;  // cyan -> blue
    }
    // clang-format on
    SetRgb(first + step, r, g, b);
  }
}

}  // namespace

void LoadDefaultPalette() {
  static const uint8_t kBasic[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                        {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                        {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  static const int kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  // Three brightnesses, each in three saturations: the levels a channel steps through.
  static const int kLevels[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};

  for (int i = 0; i < 16; i++) SetRgb(i, kBasic[i][0], kBasic[i][1], kBasic[i][2]);
  for (int i = 0; i < 16; i++) SetRgb(16 + i, kGreys[i], kGreys[i], kGreys[i]);
  for (int block = 0; block < 9; block++) SetHueWheel(32 + 24 * block, kLevels[block]);
  for (int i = 248; i < 256; i++) SetRgb(i, 0, 0, 0);
}

void ClearTextScreen() {
  for (auto& row : machine.text)
    for (auto& cell : row) cell = {' ', kTextAttr};
  machine.cursor_x = machine.cursor_y = 0;
}

void ResetMachine() {
  DropPendingFills();
  std::memset(&machine, 0, sizeof machine);
  ResetVideoMemory();
  machine.mode = VideoMode::Text;
  ClearTextScreen();
  machine.mouse_present = true;
  LoadDefaultPalette();
}

uint8_t* PageMemory(unsigned page_offs) {
  WritePendingFills();
  return PageMemoryAsIs(page_offs);
}

bool GuardsIntact() {
  WritePendingFills();
  return GuardBytesIntact();
}

void NoteFrameState(uint64_t fingerprint) {
  if (!machine.state_fingerprint_known || fingerprint != machine.state_fingerprint)
    machine.state_moved = true;
  machine.state_fingerprint = fingerprint;
  machine.state_fingerprint_known = true;
}

bool TakeStateMoved() {
  const bool moved = machine.state_moved;
  machine.state_moved = false;
  return moved;
}

bool PushKeyByte(uint8_t byte) {
  if (machine.key_count >= kKeyQueueSize) return false;
  machine.keys[(machine.key_head + machine.key_count) % kKeyQueueSize] = byte;
  machine.key_count++;
  return true;
}

bool KeyWaiting() { return machine.key_count > 0; }

uint8_t PopKeyByte() {
  if (machine.key_count <= 0) return 0;
  const uint8_t byte = machine.keys[machine.key_head];
  machine.key_head = (machine.key_head + 1) % kKeyQueueSize;
  machine.key_count--;
  TraceKeyTaken(byte);
  return byte;
}

void AddMouseMotion(int dx, int dy) {
  // The driver's counters wrap rather than overflow.
  machine.mouse_dx = static_cast<int>(static_cast<unsigned>(machine.mouse_dx) + static_cast<unsigned>(dx));
  machine.mouse_dy = static_cast<int>(static_cast<unsigned>(machine.mouse_dy) + static_cast<unsigned>(dy));
}

void SetMouseButtons(int buttons) {
  buttons &= 7;
  // A press is kept until a read of the buttons has seen it, however short the click.
  machine.mouse_latched |= buttons & ~machine.mouse_buttons;
  machine.mouse_buttons = buttons;
}

void TextRowString(int row, char out[kTextCols + 1]) {
  if (row < 0 || row >= kTextRows) {
    out[0] = 0;
    return;
  }
  for (int col = 0; col < kTextCols; col++) {
    const uint8_t ch = machine.text[row][col].ch;
    out[col] = ch ? static_cast<char>(ch) : ' ';
  }
  out[kTextCols] = 0;
}
