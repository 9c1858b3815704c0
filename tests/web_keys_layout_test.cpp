// Ctrl with a letter in the browser on a layout whose letters are not Latin: the key's place
// on the keyboard says which letter it is, as on a PC, so Ctrl+Z is undo on a Cyrillic layout.
#include <gtest/gtest.h>

#include <string>

#include "platform/web/web_keys.h"

namespace {

TEST(WebKeysLayout, CtrlWithACyrillicLetterGoesByTheKeysPlace) {
  struct Case {
    const char* code;
    const char* cyrillic;  // what the Russian layout's key types
  };
  const Case cases[] = {
      {"KeyQ", "й"}, {"KeyW", "ц"}, {"KeyE", "у"}, {"KeyR", "к"}, {"KeyT", "е"}, {"KeyY", "н"}, {"KeyU", "г"},
      {"KeyI", "ш"}, {"KeyO", "щ"}, {"KeyP", "з"}, {"KeyA", "ф"}, {"KeyS", "ы"}, {"KeyD", "в"}, {"KeyF", "а"},
      {"KeyG", "п"}, {"KeyH", "р"}, {"KeyJ", "о"}, {"KeyK", "л"}, {"KeyL", "д"}, {"KeyZ", "я"}, {"KeyX", "ч"},
      {"KeyC", "с"}, {"KeyV", "м"}, {"KeyB", "и"}, {"KeyN", "т"}, {"KeyM", "ь"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const DosKeyBytes got = TranslateBrowserKey({c.code, c.cyrillic, false, true, false});
    ASSERT_EQ(got.count, 1);
    EXPECT_EQ(got.bytes[0], c.code[3] - 'A' + 1);
    EXPECT_TRUE(got.handled);
  }
}

// Ctrl with a keypad key: with NumLock off the browser names the cursor key printed on it,
// whose Ctrl code it gives; with NumLock on it names the digit, which names no cursor key, so
// the key gives nothing. Either way the keypad is the program's: the browser never gets it.
TEST(WebKeysLayout, CtrlWithTheKeypadByNumLock) {
  struct Case {
    const char* code;
    const char* numlock_on;
    const char* numlock_off;
    int ctrl_scan;
  };
  const Case cases[] = {{"Numpad7", "7", "Home", 0x77},       {"Numpad4", "4", "ArrowLeft", 0x73},
                        {"Numpad6", "6", "ArrowRight", 0x74}, {"Numpad1", "1", "End", 0x75},
                        {"Numpad3", "3", "PageDown", 0x76},   {"Numpad9", "9", "PageUp", 0x84},
                        {"Numpad8", "8", "ArrowUp", 0x8D},    {"Numpad2", "2", "ArrowDown", 0x91},
                        {"Numpad0", "0", "Insert", 0x92},     {"NumpadDecimal", ".", "Delete", 0x93}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const DosKeyBytes off = TranslateBrowserKey({c.code, c.numlock_off, false, true, false});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(off.bytes), off.count),
              std::string(1, '\0') + static_cast<char>(c.ctrl_scan));
    EXPECT_TRUE(off.handled);
    const DosKeyBytes on = TranslateBrowserKey({c.code, c.numlock_on, false, true, false});
    EXPECT_EQ(on.count, 0);
    EXPECT_TRUE(on.handled);
  }
}

}  // namespace
