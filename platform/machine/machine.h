// The PC the editor thinks it runs on: video memory, colour table, text screen,
// keyboard buffer, mouse counters and speaker. Both backends present this state;
// nothing here knows about windows.
#pragma once
#include <cstdint>

#include "platform/machine/video_memory.h"

constexpr int kTextCols = 80;
constexpr int kTextRows = 25;
constexpr uint8_t kTextAttr = 0x07;  // light grey on black

constexpr int kKeyQueueSize = 256;
constexpr int kLineInputSize = 80;  // a typed line of 79 characters and its end

enum class VideoMode { Text, Graphics };

struct TextCell {
  uint8_t ch;
  uint8_t attr;
};

struct Machine {
  uint8_t palette[768];  // 256 x (r, g, b), 6-bit levels 0..63
  VideoMode mode;
  unsigned visible_page_offs;  // the page the display shows (the kit's VisiblePageOffs)

  TextCell text[kTextRows][kTextCols];
  int cursor_x, cursor_y;

  uint8_t keys[kKeyQueueSize];  // ring buffer of key bytes as getch delivers them
  int key_head, key_count;
  bool scan_code_next;  // the next byte read is the scan code of a two-byte key

  // Standard input's buffer: what gets and scanf have not yet taken of the lines typed for
  // them, each line ended by '\n'. getch reads the keyboard itself and leaves it alone.
  char line_input[kLineInputSize];
  int line_input_length;

  bool mouse_present;
  int mouse_dx, mouse_dy;  // motion counts since the last read (function 0x0B)
  int mouse_buttons;       // buttons held now: bit 0 left, bit 1 right, bit 2 middle
  int mouse_latched;       // presses not yet seen by a read of the buttons

  unsigned speaker_hz;  // 0 when the speaker is off

  bool picture_changed;  // the shown picture differs from the last present

  // The program's own state that later pictures depend on changed since the last flip,
  // seen or not: such a frame is moving, and a backend's idle wait must not slow it.
  bool state_moved;
  uint64_t state_fingerprint;  // of the frame before, as NoteFrameState last had it
  bool state_fingerprint_known;
};

extern Machine machine;

// Resets the whole machine to its power-on state (text mode, empty queues, guards set).
void ResetMachine();

// The VGA adapter's power-on colour table: 16 CGA colours, 16 greys, nine hue wheels, black.
void LoadDefaultPalette();
// Blanks the text screen (light grey on black) and puts the cursor top-left.
void ClearTextScreen();

// Page memory for a page offset, or nullptr for an offset that names no page. The fills
// the kit still holds back are written first, so the memory shows everything drawn.
uint8_t* PageMemory(unsigned page_offs);
// True while every guard byte around both pages, the held fills written, still holds kGuardByte.
bool GuardsIntact();

// The program names its state each frame, before the flip, by a fingerprint of everything
// its later pictures depend on; a fingerprint unlike the last one sets state_moved.
void NoteFrameState(uint64_t fingerprint);
// Whether the frame moved, and the flag cleared for the next one: a backend's flip asks this.
bool TakeStateMoved();

// Keyboard buffer.
bool PushKeyByte(uint8_t byte);  // false (byte dropped) when the buffer is full
bool KeyWaiting();
uint8_t PopKeyByte();  // only when KeyWaiting()

// Mouse: the backends add motion and set buttons here.
void AddMouseMotion(int dx, int dy);
void SetMouseButtons(int buttons);  // latches newly pressed buttons

// The text screen row as a string of its 80 characters (for tests and the presenter).
void TextRowString(int row, char out[kTextCols + 1]);
