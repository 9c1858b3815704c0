// The keys of a PC keyboard and the bytes DOS getch delivers for them. A backend names the
// key pressed and the modifiers held; the codes, which DOS fixes, live only here.
#pragma once
#include <cstdint>

// The keys with codes of their own, by their place on the keyboard.
// clang-format off
enum class PcKey : uint8_t {
  Other,  // any key without a code of its own: punctuation, Space, the modifiers, ...
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,  // the top row
  Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9, KeypadPoint,
  KeypadPlus, KeypadMinus, KeypadStar, KeypadSlash, KeypadEnter,
  Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert, Delete,  // the cursor block
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
  F11, F12,  // no code here: the window's and the browser's own
  Escape, Enter, Backspace, Tab,
};
// clang-format on

// The key n places after first in the order above: the n-th letter, digit, F-key, ...
inline PcKey PcKeyAfter(PcKey first, int n) { return static_cast<PcKey>(static_cast<int>(first) + n); }

struct PcKeyPress {
  PcKey key = PcKey::Other;
  char letter = 0;  // the letter 'a'..'z' the layout puts on the key, which Ctrl goes by; or 0
  bool shift = false, ctrl = false, alt = false;
  bool keypad_digits = false;  // the keypad types digits: NumLock on, or off with Shift held
};

// What becomes of the character the key types, if it types one.
enum class KeyText : uint8_t {
  None,      // the key types none: Enter, Backspace, Tab, Escape, the cursor block, F1..F10
  Replaced,  // the bytes stand for the whole press: a character typed for it is not wanted
  Follows,   // a printable key: the character the layout types is its byte
};

struct DosKeyCode {
  uint8_t bytes[2] = {};
  int count = 0;
  KeyText text = KeyText::None;
};

DosKeyCode TranslatePcKey(const PcKeyPress& press);

// The keypad's digits and point, whose meaning NumLock switches.
bool IsKeypadDigit(PcKey key);
// Home, End, the arrows, PageUp, PageDown, Insert and Delete.
bool IsCursorBlock(PcKey key);
