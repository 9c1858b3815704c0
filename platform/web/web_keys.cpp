#include "platform/web/web_keys.h"

#include <cstring>
#include <string_view>

#include "platform/common/dos_keys.h"
#include "platform/host/cp437.h"
#include "platform/host/utf8.h"

namespace {

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The one character of a key name that is a single character, or 0 for a named key
// ("ArrowUp", "Dead", "Unidentified").
char32_t SingleCharacter(const char* s) {
  const std::string_view name(s);
  size_t pos = 0;
  if (name.empty()) return 0;
  const char32_t c = NextUtf8(name, pos);
  return pos == name.size() && c != kNotUtf8 ? c : 0;
}

// The browser's physical key as the PC key there.
PcKey PcKeyOfCode(const char* code) {
  static const struct {
    const char* code;
    PcKey key;
  } kNamed[] = {
      {"NumpadDecimal", PcKey::KeypadPoint},
      {"NumpadAdd", PcKey::KeypadPlus},
      {"NumpadSubtract", PcKey::KeypadMinus},
      {"NumpadMultiply", PcKey::KeypadStar},
      {"NumpadDivide", PcKey::KeypadSlash},
      {"NumpadEnter", PcKey::KeypadEnter},
      {"Home", PcKey::Home},
      {"ArrowUp", PcKey::Up},
      {"PageUp", PcKey::PageUp},
      {"ArrowLeft", PcKey::Left},
      {"ArrowRight", PcKey::Right},
      {"End", PcKey::End},
      {"ArrowDown", PcKey::Down},
      {"PageDown", PcKey::PageDown},
      {"Insert", PcKey::Insert},
      {"Delete", PcKey::Delete},
      {"F10", PcKey::F10},
      {"F11", PcKey::F11},
      {"F12", PcKey::F12},
      {"Escape", PcKey::Escape},
      {"Enter", PcKey::Enter},
      {"Backspace", PcKey::Backspace},
      {"Tab", PcKey::Tab},
  };
  // "KeyA", "Digit1", "Numpad1", "F1": a prefix and one letter or digit.
  auto one_after = [&](const char* prefix, char first, char last) {
    const size_t n = std::strlen(prefix);
    return std::strncmp(code, prefix, n) == 0 && code[n] >= first && code[n] <= last && code[n + 1] == 0
               ? code[n] - first
               : -1;
  };
  if (const int i = one_after("Key", 'A', 'Z'); i >= 0) return PcKeyAfter(PcKey::A, i);
  if (const int i = one_after("Digit", '0', '9'); i >= 0) return PcKeyAfter(PcKey::Digit0, i);
  if (const int i = one_after("Numpad", '0', '9'); i >= 0) return PcKeyAfter(PcKey::Keypad0, i);
  if (const int i = one_after("F", '1', '9'); i >= 0) return PcKeyAfter(PcKey::F1, i);
  for (const auto& n : kNamed)
    if (Is(n.code, code)) return n.key;
  return PcKey::Other;
}

}  // namespace

DosKeyBytes TranslateBrowserKey(const BrowserKey& k) {
  DosKeyBytes out;
  const char* code = k.code ? k.code : "";
  const char* key = k.key ? k.key : "";
  const char32_t c = SingleCharacter(key);
  PcKeyPress press;
  press.key = PcKeyOfCode(code);
  // Function keys past F10 stay the browser's, whatever they mean.
  if (press.key == PcKey::F11 || press.key == PcKey::F12 ||
      (press.key == PcKey::Other && code[0] == 'F' && code[1] >= '1' && code[1] <= '9'))
    return out;
  // AltGr arrives as Ctrl and Alt together with the character it makes: that is typing. The
  // cursor block types nothing, so it takes its modifiers as they are.
  const bool alt_gr = k.ctrl && k.alt && c > 0x20 && !IsCursorBlock(press.key);
  if (c >= 'a' && c <= 'z') press.letter = static_cast<char>(c);
  else if (c >= 'A' && c <= 'Z') press.letter = static_cast<char>(c - 'A' + 'a');
  press.shift = k.shift;
  press.ctrl = k.ctrl && !alt_gr;
  press.alt = k.alt && !alt_gr;
  // With NumLock on the browser names the keypad key's digit, else the cursor key it stands for.
  press.keypad_digits = c != 0;

  // The keypad is the program's, all of it. Without its digits it goes by the cursor key the
  // browser names; with them Ctrl finds none to go by, and keypad 5 stands for none.
  const bool keypad = std::strncmp(code, "Numpad", 6) == 0;
  if (keypad && press.key == PcKey::Other) {
    out.handled = true;
    return out;
  }
  if (IsKeypadDigit(press.key) && !press.alt && (press.ctrl || !press.keypad_digits)) {
    const PcKey named = PcKeyOfCode(key);
    press.key = IsCursorBlock(named) ? named : PcKey::Keypad5;
  }

  const DosKeyCode dos = TranslatePcKey(press);
  for (int i = 0; i < dos.count; i++) out.bytes[i] = dos.bytes[i];
  out.count = dos.count;
  switch (dos.text) {
    case KeyText::None: out.handled = true; break;
    // Ctrl with any character is the program's, so the browser's own Ctrl keys stay away.
    case KeyText::Replaced:
      out.handled = keypad || out.count > 0 || (press.ctrl && !press.alt && c != 0);
      break;
    case KeyText::Follows:
      if (c >= 0x20 && c != 0x7F) {
        out.handled = true;
        const int b = Cp437FromUnicode(c);
        if (b >= 0) {
          out.bytes[0] = static_cast<uint8_t>(b);
          out.count = 1;
        }
      }
      break;
  }
  return out;
}
