/*
 * Checks the translation of one browser key press into DOS keyboard bytes against a table of
 * presses. Each row pairs a press with the bytes expected and with whether the program claims the
 * key. The test passes the press to TranslateBrowserKey, and a helper turns the counted byte array
 * into a string so the two can be compared whole.
 */
#include "platform/web/web_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The length comes from count, not from a terminator, because extended keys begin with a zero byte
// that would otherwise end the string at once.
std::string Bytes(const DosKeyBytes& k) {
  return std::string(reinterpret_cast<const char*>(k.bytes), k.count);
}

TEST(WebKeys, BrowserKeysGiveTheBytesDosDelivers) {
  struct Case {
    const char* name;
    // Initialised as the key's place on the keyboard, what the layout makes of it, then Shift,
    // Ctrl and Alt.
    BrowserKey key;
    std::string bytes;
    // Separate from bytes: keypad 5 with NumLock off gives no bytes yet is claimed, while F11
    // gives none and is left to the browser.
    bool handled;
  };
  // Lead byte of the two-byte keys. The count constructor is needed, since a plain "\0" literal
  // would make an empty string.
  const std::string two = std::string(1, '\0');
  // Ctrl codes are the letter's place in the alphabet: the key at KeyZ that types y gives 25, or
  // 0x19. Alt+1 to Alt+0 run from 0x78 to 0x81.
  const Case cases[] = {
      {"letter", {"KeyA", "a", false, false, false}, "a", true},
      {"shifted letter", {"KeyA", "A", true, false, false}, "A", true},
      {"typed character by its meaning", {"Digit2", "@", true, false, false}, "@", true},
      {"accented letter in code page 437", {"Semicolon", "\xC3\xA9", false, false, false}, "\x82", true},
      {"character code page 437 lacks", {"KeyE", "\xE2\x82\xAC", false, false, false}, "", true},
      {"keypad digit with NumLock on", {"Numpad8", "8", false, false, false}, "8", true},
      {"keypad digit with NumLock off", {"Numpad8", "ArrowUp", false, false, false}, two + "\x48", true},
      {"keypad point with NumLock off is Delete",
       {"NumpadDecimal", "Delete", false, false, false},
       two + "\x53",
       true},
      {"keypad point with NumLock on", {"NumpadDecimal", ".", false, false, false}, ".", true},
      {"keypad 5 with NumLock off gives nothing", {"Numpad5", "Clear", false, false, false}, "", true},
      {"keypad plus", {"NumpadAdd", "+", false, false, false}, "+", true},
      {"keypad minus", {"NumpadSubtract", "-", false, false, false}, "-", true},
      {"Enter", {"Enter", "Enter", false, false, false}, "\r", true},
      {"keypad Enter", {"NumpadEnter", "Enter", false, false, false}, "\r", true},
      {"Ctrl+Enter", {"Enter", "Enter", false, true, false}, "\n", true},
      {"Backspace", {"Backspace", "Backspace", false, false, false}, "\b", true},
      {"Ctrl+Backspace", {"Backspace", "Backspace", false, true, false}, "\x7F", true},
      {"Escape", {"Escape", "Escape", false, false, false}, "\x1B", true},
      {"Tab", {"Tab", "Tab", false, false, false}, "\t", true},
      {"Shift+Tab", {"Tab", "Tab", true, false, false}, two + "\x0F", true},
      {"arrow", {"ArrowLeft", "ArrowLeft", false, false, false}, two + "\x4B", true},
      {"Ctrl+arrow", {"ArrowLeft", "ArrowLeft", false, true, false}, two + "\x73", true},
      {"Insert", {"Insert", "Insert", false, false, false}, two + "\x52", true},
      {"F1", {"F1", "F1", false, false, false}, two + "\x3B", true},
      {"F5, the help key", {"F5", "F5", false, false, false}, two + "\x3F", true},
      {"Shift+F10", {"F10", "F10", true, false, false}, two + "\x5D", true},
      {"F11 stays the browser's", {"F11", "F11", false, false, false}, "", false},
      {"Ctrl+Z, undo", {"KeyZ", "z", false, true, false}, "\x1A", true},
      {"Ctrl+Y by the layout's meaning", {"KeyZ", "y", false, true, false}, "\x19", true},
      {"Alt+X by position", {"KeyX", "x", false, false, true}, two + "\x2D", true},
      {"Alt+1", {"Digit1", "1", false, false, true}, two + "\x78", true},
      {"Alt+0", {"Digit0", "0", false, false, true}, two + "\x81", true},
      {"AltGr character", {"KeyQ", "@", false, true, true}, "@", true},
      {"modifier alone", {"ShiftLeft", "Shift", true, false, false}, "", false},
      {"dead key", {"BracketLeft", "Dead", false, false, false}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DosKeyBytes got = TranslateBrowserKey(c.key);
    // Compares lengths too, so a missing or extra byte fails.
    EXPECT_EQ(Bytes(got), c.bytes);
    EXPECT_EQ(got.handled, c.handled);
  }
}

}  // namespace
