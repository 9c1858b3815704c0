// The one key translation under both backends: every PC key, with every mix of Shift, Ctrl,
// Alt and NumLock, pressed as SDL delivers it and as a browser delivers it on a US layout,
// gives the program the same bytes. A key either backend names wrongly shows up here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl/keymap.h"
#include "platform/web/web_keys.h"

namespace {

struct Key {
  std::string code;  // the browser's name for the key's place
  SDL_Scancode scancode;
  SDL_Keycode sym;
  const char* key;             // what the browser says it means, and what SDL types for it
  const char* shifted;         // the same with Shift
  const char* without_digits;  // a keypad key's meaning while it gives no digits
};

std::vector<Key> PcKeyboard() {
  static const char* const kLetters[26] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                           "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
  static const char* const kUpper[26] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                         "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
  static const char* const kDigits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  static const char* const kShiftedDigits[10] = {")", "!", "@", "#", "$", "%", "^", "&", "*", "("};
  std::vector<Key> keys;
  for (int i = 0; i < 26; i++) {
    keys.push_back({std::string("Key") + kUpper[i], static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), SDLK_a + i,
                    kLetters[i], kUpper[i], nullptr});
  }
  for (int d = 0; d < 10; d++) {
    const auto scancode = static_cast<SDL_Scancode>(d == 0 ? SDL_SCANCODE_0 : SDL_SCANCODE_1 + d - 1);
    keys.push_back(
        {std::string("Digit") + kDigits[d], scancode, SDLK_0 + d, kDigits[d], kShiftedDigits[d], nullptr});
  }
  const Key named[] = {
      {"Numpad0", SDL_SCANCODE_KP_0, SDLK_KP_0, "0", "0", "Insert"},
      {"Numpad1", SDL_SCANCODE_KP_1, SDLK_KP_1, "1", "1", "End"},
      {"Numpad2", SDL_SCANCODE_KP_2, SDLK_KP_2, "2", "2", "ArrowDown"},
      {"Numpad3", SDL_SCANCODE_KP_3, SDLK_KP_3, "3", "3", "PageDown"},
      {"Numpad4", SDL_SCANCODE_KP_4, SDLK_KP_4, "4", "4", "ArrowLeft"},
      {"Numpad5", SDL_SCANCODE_KP_5, SDLK_KP_5, "5", "5", "Clear"},
      {"Numpad6", SDL_SCANCODE_KP_6, SDLK_KP_6, "6", "6", "ArrowRight"},
      {"Numpad7", SDL_SCANCODE_KP_7, SDLK_KP_7, "7", "7", "Home"},
      {"Numpad8", SDL_SCANCODE_KP_8, SDLK_KP_8, "8", "8", "ArrowUp"},
      {"Numpad9", SDL_SCANCODE_KP_9, SDLK_KP_9, "9", "9", "PageUp"},
      {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, ".", ".", "Delete"},
      {"NumpadAdd", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, "+", "+", nullptr},
      {"NumpadSubtract", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, "-", "-", nullptr},
      {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, "*", "*", nullptr},
      {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, "/", "/", nullptr},
      {"NumpadEnter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, "Enter", "Enter", nullptr},
      {"Home", SDL_SCANCODE_HOME, SDLK_HOME, "Home", "Home", nullptr},
      {"ArrowUp", SDL_SCANCODE_UP, SDLK_UP, "ArrowUp", "ArrowUp", nullptr},
      {"PageUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, "PageUp", "PageUp", nullptr},
      {"ArrowLeft", SDL_SCANCODE_LEFT, SDLK_LEFT, "ArrowLeft", "ArrowLeft", nullptr},
      {"ArrowRight", SDL_SCANCODE_RIGHT, SDLK_RIGHT, "ArrowRight", "ArrowRight", nullptr},
      {"End", SDL_SCANCODE_END, SDLK_END, "End", "End", nullptr},
      {"ArrowDown", SDL_SCANCODE_DOWN, SDLK_DOWN, "ArrowDown", "ArrowDown", nullptr},
      {"PageDown", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, "PageDown", "PageDown", nullptr},
      {"Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, "Insert", "Insert", nullptr},
      {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, "Delete", "Delete", nullptr},
      {"F1", SDL_SCANCODE_F1, SDLK_F1, "F1", "F1", nullptr},
      {"F2", SDL_SCANCODE_F2, SDLK_F2, "F2", "F2", nullptr},
      {"F3", SDL_SCANCODE_F3, SDLK_F3, "F3", "F3", nullptr},
      {"F4", SDL_SCANCODE_F4, SDLK_F4, "F4", "F4", nullptr},
      {"F5", SDL_SCANCODE_F5, SDLK_F5, "F5", "F5", nullptr},
      {"F6", SDL_SCANCODE_F6, SDLK_F6, "F6", "F6", nullptr},
      {"F7", SDL_SCANCODE_F7, SDLK_F7, "F7", "F7", nullptr},
      {"F8", SDL_SCANCODE_F8, SDLK_F8, "F8", "F8", nullptr},
      {"F9", SDL_SCANCODE_F9, SDLK_F9, "F9", "F9", nullptr},
      {"F10", SDL_SCANCODE_F10, SDLK_F10, "F10", "F10", nullptr},
      {"F11", SDL_SCANCODE_F11, SDLK_F11, "F11", "F11", nullptr},
      {"F12", SDL_SCANCODE_F12, SDLK_F12, "F12", "F12", nullptr},
      {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, "Escape", "Escape", nullptr},
      {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, "Enter", "Enter", nullptr},
      {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, "Backspace", "Backspace", nullptr},
      {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, "Tab", "Tab", nullptr},
      {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, " ", " ", nullptr},
      {"Semicolon", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, ";", ":", nullptr},
      {"ShiftLeft", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, "Shift", "Shift", nullptr},
  };
  keys.insert(keys.end(), std::begin(named), std::end(named));
  return keys;
}

struct Mods {
  bool shift, ctrl, alt, numlock;
};

std::string Describe(const Key& k, const Mods& m) {
  return std::string(m.shift ? "Shift+" : "") + (m.ctrl ? "Ctrl+" : "") + (m.alt ? "Alt+" : "") + k.code +
         (m.numlock ? " with NumLock" : "");
}

// What the browser says the key means with these modifiers.
const char* BrowserMeaning(const Key& k, const Mods& m) {
  if (k.without_digits) return m.numlock != m.shift ? k.key : k.without_digits;
  return m.shift ? k.shifted : k.key;
}

std::string FromSdl(const Key& k, const Mods& m) {
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.keysym.scancode = k.scancode;
  down.key.keysym.sym = k.sym;
  down.key.keysym.mod = static_cast<Uint16>((m.shift ? KMOD_LSHIFT : 0) | (m.ctrl ? KMOD_LCTRL : 0) |
                                            (m.alt ? KMOD_LALT : 0) | (m.numlock ? KMOD_NUM : 0));
  std::vector<SDL_Event> events = {down};
  // A key that means one character types it as text too; the translator decides whether it counts.
  const char* meaning = BrowserMeaning(k, m);
  if (std::strlen(meaning) == 1) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strncpy(text.text.text, meaning, sizeof text.text.text - 1);
    events.push_back(text);
  }
  SDL_Event up = down;
  up.type = SDL_KEYUP;
  events.push_back(up);
  KeyTranslator translator;
  std::string bytes;
  for (const SDL_Event& e : events) {
    const KeyBytes got = translator.Translate(e);
    bytes.append(reinterpret_cast<const char*>(got.bytes), got.count);
  }
  return bytes;
}

std::string FromBrowser(const Key& k, const Mods& m) {
  const DosKeyBytes got = TranslateBrowserKey({k.code.c_str(), BrowserMeaning(k, m), m.shift, m.ctrl, m.alt});
  return std::string(reinterpret_cast<const char*>(got.bytes), got.count);
}

// Where the two backends read a press apart, each for its own reason.
bool ReadApart(const Key& k, const Mods& m) {
  const char* meaning = BrowserMeaning(k, m);
  // The browser cannot tell Ctrl+Alt from AltGr: with a character, it types the character.
  if (m.ctrl && m.alt && std::strlen(meaning) == 1 && meaning[0] > ' ') return true;
  // While the keypad gives digits the browser names only the digit: Ctrl finds no cursor key.
  if (m.ctrl && k.without_digits && m.numlock != m.shift) return true;
  return false;
}

TEST(DosKeys, BothBackendsGiveTheSameBytesForEveryKeyAndModifiers) {
  for (const Key& k : PcKeyboard()) {
    for (int bits = 0; bits < 16; bits++) {
      const Mods m{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
      if (ReadApart(k, m)) continue;
      EXPECT_EQ(FromSdl(k, m), FromBrowser(k, m)) << Describe(k, m);
    }
  }
}

// The keys with a code of their own give it unmodified, whichever backend: a key both
// backends named as some other key would pass the comparison above.
TEST(DosKeys, EveryKeyWithACodeGivesIt) {
  const struct {
    const char* code;
    std::string bytes;
  } cases[] = {
      {"KeyA", "a"},
      {"KeyZ", "z"},
      {"Digit0", "0"},
      {"Digit9", "9"},
      {"Numpad0", "0"},
      {"Numpad9", "9"},
      {"NumpadDecimal", "."},
      {"NumpadDivide", "/"},
      {"NumpadEnter", "\r"},
      {"Home", std::string("\0\x47", 2)},
      {"Delete", std::string("\0\x53", 2)},
      {"PageDown", std::string("\0\x51", 2)},
      {"F1", std::string("\0\x3B", 2)},
      {"F10", std::string("\0\x44", 2)},
      {"F12", ""},
      {"Escape", "\x1B"},
      {"Tab", "\t"},
      {"Backspace", "\b"},
  };
  const std::vector<Key> keys = PcKeyboard();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const Key* key = nullptr;
    for (const Key& k : keys)
      if (k.code == c.code) key = &k;
    ASSERT_NE(key, nullptr);
    const Mods numlock{false, false, false, true};
    EXPECT_EQ(FromSdl(*key, numlock), c.bytes);
    EXPECT_EQ(FromBrowser(*key, numlock), c.bytes);
  }
}

}  // namespace
