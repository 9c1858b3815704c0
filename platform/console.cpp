// The DOS console on the machine's 80x25 text screen. All output and every echo go
// through WriteCell, so the text screen is the only place text appears.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/backend.h"
#include "platform/conio.h"
#include "platform/machine.h"

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEnter = 13;
constexpr int kLineBufferSize = 80;  // what a scanf line holds, as the DOS runtime's buffer

void KeepCursorOnScreen() {
  machine.cursor_x = std::clamp(machine.cursor_x, 0, kTextCols - 1);
  machine.cursor_y = std::clamp(machine.cursor_y, 0, kTextRows - 1);
}

void ScrollUp() {
  for (int row = 1; row < kTextRows; row++)
    std::copy(machine.text[row], machine.text[row] + kTextCols, machine.text[row - 1]);
  for (auto& cell : machine.text[kTextRows - 1]) cell = {' ', kTextAttr};
}

void NewLine() {
  machine.cursor_x = 0;
  if (++machine.cursor_y >= kTextRows) {
    ScrollUp();
    machine.cursor_y = kTextRows - 1;
  }
}

// The one place a character reaches the screen: the cell under the cursor.
void SetCellAtCursor(uint8_t ch) {
  KeepCursorOnScreen();
  machine.text[machine.cursor_y][machine.cursor_x] = {ch, kTextAttr};
  machine.picture_changed = true;
}

// Writes one character at the cursor and moves on, wrapping at column 80.
void WriteCell(uint8_t ch) {
  SetCellAtCursor(ch);
  if (++machine.cursor_x >= kTextCols) NewLine();
}

void BackOne() {
  KeepCursorOnScreen();
  if (machine.cursor_x > 0) machine.cursor_x--;
}

// Puts a character as the console does: the line controls move the cursor.
void PutChar(uint8_t ch) {
  switch (ch) {
    case '\n': NewLine(); break;
    case '\r': machine.cursor_x = 0; break;
    case '\b': BackOne(); break;
    case '\a': break;
    default: WriteCell(ch); break;
  }
}

// One key byte, waiting for it; notes whether it starts a two-byte key.
uint8_t ReadKeyByte(bool* is_scan_code) {
  while (!KeyWaiting()) CurrentBackend().WaitForKey();
  const uint8_t byte = PopKeyByte();
  *is_scan_code = machine.scan_code_next;
  machine.scan_code_next = !machine.scan_code_next && byte == 0;
  return byte;
}

// Erases the character before the cursor, across a line wrap too.
void EraseBack() {
  KeepCursorOnScreen();
  if (machine.cursor_x == 0) {
    if (machine.cursor_y == 0) return;
    machine.cursor_y--;
    machine.cursor_x = kTextCols - 1;
  } else {
    machine.cursor_x--;
  }
  SetCellAtCursor(' ');
}

}  // namespace

int kbhit() {
  CurrentBackend().Poll();
  return KeyWaiting() ? 1 : 0;
}

int getch() {
  bool is_scan_code;
  return ReadKeyByte(&is_scan_code);
}

// A two-byte key (0 and its scan code) is not echoed: it has no character to show.
int getche() {
  bool is_scan_code;
  const uint8_t byte = ReadKeyByte(&is_scan_code);
  if (byte != 0 && !is_scan_code) PutChar(byte);
  return byte;
}

int cprintf(const char* format, ...) {
  char small[512];
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  const int len = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (len >= 0) {
    std::vector<char> big;
    const char* text = small;
    if (static_cast<size_t>(len) >= sizeof small) {
      big.resize(static_cast<size_t>(len) + 1);
      std::vsnprintf(big.data(), big.size(), format, again);
      text = big.data();
    }
    for (int i = 0; i < len; i++) PutChar(static_cast<uint8_t>(text[i]));
  }
  va_end(again);
  return len;
}

// Only printable characters enter the line; control keys and two-byte keys are ignored.
char* cgets(char* buffer, int size) {
  if (!buffer || size <= 0) return buffer;
  int length = 0;
  for (;;) {
    bool is_scan_code;
    const uint8_t key = ReadKeyByte(&is_scan_code);
    if (key == 0 || is_scan_code) continue;
    if (key == kEnter) break;
    if (key == kBackspace) {
      if (length > 0) {
        length--;
        EraseBack();
      }
      continue;
    }
    if (key < 32 || key == 127) continue;
    if (length >= size - 1) continue;  // full: further characters are neither kept nor shown
    buffer[length++] = static_cast<char>(key);
    WriteCell(key);
  }
  buffer[length] = 0;
  NewLine();  // Enter ends the line on screen as well
  return buffer;
}

int cscanf(const char* format, ...) {
  char line[kLineBufferSize];
  cgets(line, sizeof line);
  va_list args;
  va_start(args, format);
  const int converted = std::vsscanf(line, format, args);
  va_end(args);
  return converted > 0 ? converted : 0;
}
