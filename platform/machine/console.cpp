// The DOS console on the machine's 80x25 text screen. All output and every echo go
// through WriteCell, so the text screen is the only place text appears.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/dos/conio.h"
#include "platform/machine/backend.h"
#include "platform/machine/machine.h"

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEnter = 13;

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

// Only printable characters enter the line; control keys and two-byte keys are ignored.
void ReadEchoedLine(char* buffer, int size) {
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
}

// Standard input's buffer, as the C library keeps it between reads.
char* Input() { return machine.line_input; }
int& InputLength() { return machine.line_input_length; }

void DropInput(int count) {
  count = std::clamp(count, 0, InputLength());
  std::memmove(Input(), Input() + count, static_cast<size_t>(InputLength() - count));
  InputLength() -= count;
}

// Where the first buffered line ends, past its '\n'.
int FirstLineLength() {
  const void* end = std::memchr(Input(), '\n', static_cast<size_t>(InputLength()));
  return end ? static_cast<int>(static_cast<const char*>(end) - Input()) + 1 : InputLength();
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Takes one line from the keyboard into the empty buffer.
void TypeLineIntoInput() {
  ReadEchoedLine(Input(), kLineInputSize);
  InputLength() = static_cast<int>(std::strlen(Input()));
  Input()[InputLength()++] = '\n';
}

// scanf's conversions skip white space, line ends included: blank lines only wait for more.
void SkipBlankInput() {
  for (;;) {
    int blanks = 0;
    while (blanks < InputLength() && IsBlank(Input()[blanks])) blanks++;
    DropInput(blanks);
    if (InputLength() > 0) return;
    TypeLineIntoInput();
  }
}

// The Enter that ended an entry goes with it, so a later line read waits for its own line
// instead of returning at once with the empty rest (the old trap of gets after scanf).
void DropBlankRestOfLine() {
  const int line = FirstLineLength();
  for (int i = 0; i < line; i++)
    if (!IsBlank(Input()[i])) return;
  DropInput(line);
}

}  // namespace

int kbhit() {
  CurrentBackend().Poll();
  return KeyWaiting() ? 1 : 0;
}

// A key read ends what the last line typed could still answer: the rest of a line belongs
// to the prompt it was typed at, and never answers a later dialog's prompt.
int getch() {
  InputLength() = 0;
  bool is_scan_code;
  return ReadKeyByte(&is_scan_code);
}

// A two-byte key (0 and its scan code) is not echoed: it has no character to show.
int getche() {
  InputLength() = 0;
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

char* cgets(char* buffer, int size) {
  if (!buffer || size <= 0) return buffer;
  if (InputLength() == 0) {
    ReadEchoedLine(buffer, size);
    return buffer;
  }
  // The rest of a line typed for an earlier read comes first; it was echoed then.
  const int line = FirstLineLength();
  const int text = Input()[line - 1] == '\n' ? line - 1 : line;
  const int kept = std::min(text, size - 1);
  std::memcpy(buffer, Input(), static_cast<size_t>(kept));
  buffer[kept] = 0;
  DropInput(line);
  return buffer;
}

int cscanf(const char* format, ...) {
  SkipBlankInput();
  FILE* in = fmemopen(Input(), static_cast<size_t>(InputLength()), "r");
  if (!in) {
    DropInput(FirstLineLength());
    return 0;
  }
  va_list args;
  va_start(args, format);
  const int converted = std::vfscanf(in, format, args);
  va_end(args);
  const long used = std::ftell(in);
  std::fclose(in);
  if (converted <= 0) {
    // Left in the buffer, a line that holds no number would be refused again for ever.
    DropInput(FirstLineLength());
    return 0;
  }
  DropInput(static_cast<int>(used));
  DropBlankRestOfLine();
  return converted;
}
