// The scan codes DOS getch delivers after 0, row by row as the PC BIOS lists them: Alt with
// each row of letters and with the digits, F1..F10 plain, with Shift, Ctrl and Alt, and the
// cursor block plain, with Ctrl and with Alt. Ctrl with a letter gives its place in the
// alphabet, by the layout's letter where it has one.
#include <gtest/gtest.h>

#include <string>

#include "platform/common/dos_keys.h"

namespace {

std::string Bytes(const DosKeyCode& code) {
  return std::string(reinterpret_cast<const char*>(code.bytes), code.count);
}
std::string Scan(int code) { return std::string(1, '\0') + static_cast<char>(code); }

PcKey Letter(char c) { return PcKeyAfter(PcKey::A, c - 'A'); }

TEST(DosKeyRows, AltWithEachRowOfLettersAndTheDigits) {
  struct Row {
    const char* keys;
    int first_scan;
  };
  for (const Row row : {Row{"QWERTYUIOP", 0x10}, Row{"ASDFGHJKL", 0x1E}, Row{"ZXCVBNM", 0x2C}}) {
    for (int i = 0; row.keys[i]; i++) {
      SCOPED_TRACE(std::string("Alt+") + row.keys[i]);
      PcKeyPress press;
      press.key = Letter(row.keys[i]);
      press.alt = true;
      EXPECT_EQ(Bytes(TranslatePcKey(press)), Scan(row.first_scan + i));
    }
  }
  const char* const digits = "1234567890";  // the top row, Alt+1 = 0x78 .. Alt+0 = 0x81
  for (int i = 0; digits[i]; i++) {
    SCOPED_TRACE(std::string("Alt+") + digits[i]);
    PcKeyPress press;
    press.key = PcKeyAfter(PcKey::Digit0, digits[i] - '0');
    press.alt = true;
    EXPECT_EQ(Bytes(TranslatePcKey(press)), Scan(0x78 + i));
  }
}

TEST(DosKeyRows, FunctionKeysWithEachModifier) {
  struct Row {
    const char* name;
    bool shift, ctrl, alt;
    int f1;
  };
  const Row rows[] = {{"plain", false, false, false, 0x3B},
                      {"Shift", true, false, false, 0x54},
                      {"Ctrl", false, true, false, 0x5E},
                      {"Alt", false, false, true, 0x68}};
  for (const Row& row : rows) {
    for (int i = 0; i < 10; i++) {
      SCOPED_TRACE(std::string(row.name) + "+F" + std::to_string(i + 1));
      PcKeyPress press;
      press.key = PcKeyAfter(PcKey::F1, i);
      press.shift = row.shift;
      press.ctrl = row.ctrl;
      press.alt = row.alt;
      EXPECT_EQ(Bytes(TranslatePcKey(press)), Scan(row.f1 + i));
    }
  }
}

// And the keypad's keys without NumLock, and with Ctrl whether NumLock is on or not, give the
// codes of the cursor key printed on them.
TEST(DosKeyRows, TheCursorBlockAndTheKeypadWithEachModifier) {
  struct Key {
    PcKey key, keypad;
    int plain, ctrl, alt;
  };
  const Key keys[] = {
      {PcKey::Home, PcKey::Keypad7, 0x47, 0x77, 0x97},
      {PcKey::Up, PcKey::Keypad8, 0x48, 0x8D, 0x98},
      {PcKey::PageUp, PcKey::Keypad9, 0x49, 0x84, 0x99},
      {PcKey::Left, PcKey::Keypad4, 0x4B, 0x73, 0x9B},
      {PcKey::Right, PcKey::Keypad6, 0x4D, 0x74, 0x9D},
      {PcKey::End, PcKey::Keypad1, 0x4F, 0x75, 0x9F},
      {PcKey::Down, PcKey::Keypad2, 0x50, 0x91, 0xA0},
      {PcKey::PageDown, PcKey::Keypad3, 0x51, 0x76, 0xA1},
      {PcKey::Insert, PcKey::Keypad0, 0x52, 0x92, 0xA2},
      {PcKey::Delete, PcKey::KeypadPoint, 0x53, 0x93, 0xA3},
  };
  for (const Key& k : keys) {
    SCOPED_TRACE(static_cast<int>(k.key));
    PcKeyPress press;
    press.key = k.key;
    EXPECT_EQ(Bytes(TranslatePcKey(press)), Scan(k.plain));
    press.key = k.keypad;
    EXPECT_EQ(Bytes(TranslatePcKey(press)), Scan(k.plain));
    press.ctrl = true;
    EXPECT_EQ(Bytes(TranslatePcKey(press)), Scan(k.ctrl));
    press.keypad_digits = true;
    EXPECT_EQ(Bytes(TranslatePcKey(press)), Scan(k.ctrl));
    press.ctrl = false;
    press.alt = true;
    press.key = k.key;
    EXPECT_EQ(Bytes(TranslatePcKey(press)), Scan(k.alt));
  }
}

TEST(DosKeyRows, CtrlWithALetterGivesItsPlaceInTheAlphabet) {
  for (char c = 'A'; c <= 'Z'; c++) {
    SCOPED_TRACE(std::string("Ctrl+") + c);
    PcKeyPress press;
    press.key = Letter(c);
    press.ctrl = true;
    EXPECT_EQ(Bytes(TranslatePcKey(press)), std::string(1, static_cast<char>(c - 'A' + 1)));
    // The layout's letter on another key goes first: Ctrl+Z where a French layout has Z on W.
    press.key = Letter(static_cast<char>('A' + ('Z' - c)));
    press.letter = static_cast<char>(c - 'A' + 'a');
    EXPECT_EQ(Bytes(TranslatePcKey(press)), std::string(1, static_cast<char>(c - 'A' + 1)));
  }
}

}  // namespace
