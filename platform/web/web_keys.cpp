#include "platform/web/web_keys.h"

#include <cstring>
#include <string_view>

#include "platform/common/pc_keyboard.h"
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

const CursorKey* CursorBlockKey(const char* name) {
  static const struct {
    const char* name;
    const CursorKey* key;
  } kNames[] = {
      {"Home", &kHome},        {"ArrowUp", &kUp},    {"PageUp", &kPgUp},    {"ArrowLeft", &kLeft},
      {"ArrowRight", &kRight}, {"End", &kEnd},       {"ArrowDown", &kDown}, {"PageDown", &kPgDn},
      {"Insert", &kInsert},    {"Delete", &kDelete},
  };
  for (const auto& n : kNames)
    if (Is(n.name, name)) return n.key;
  return nullptr;
}

}  // namespace

DosKeyBytes TranslateBrowserKey(const BrowserKey& k) {
  DosKeyBytes out;
  auto one = [&](uint8_t b) {
    out.bytes[0] = b;
    out.count = 1;
    out.handled = true;
  };
  auto two = [&](uint8_t scan) {
    out.bytes[0] = 0;
    out.bytes[1] = scan;
    out.count = 2;
    out.handled = true;
  };
  auto cursor = [&](const CursorKey& c) { two(k.alt ? c.alt : k.ctrl ? c.ctrl : c.plain); };
  const char* code = k.code ? k.code : "";
  const char* key = k.key ? k.key : "";
  // AltGr arrives as Ctrl and Alt together with the character it makes: that is typing.
  const bool alt_gr = k.ctrl && k.alt && SingleCharacter(key) > 0x20;
  const bool ctrl = k.ctrl && !alt_gr, alt = k.alt && !alt_gr;

  if (Is(code, "Enter") || Is(code, "NumpadEnter")) {
    if (alt) out.handled = true;  // Alt+Enter is the window's own key on the desktop
    else one(ctrl ? 10 : 13);
    return out;
  }

  // The keypad: its digit while NumLock is on (the browser then names the digit), else its
  // cursor key. Keypad 5 without NumLock gives nothing, as on a PC.
  if (std::strncmp(code, "Numpad", 6) == 0) {
    const char* rest = code + 6;
    out.handled = true;
    if (Is(rest, "Add")) one('+');
    else if (Is(rest, "Subtract")) one('-');
    else if (Is(rest, "Multiply")) one('*');
    else if (Is(rest, "Divide")) one('/');
    else if (alt) return out;  // Alt+keypad digits compose codes on a PC: not here
    else if ((rest[0] >= '0' && rest[0] <= '9' && rest[1] == 0) || Is(rest, "Decimal")) {
      const char32_t c = SingleCharacter(key);
      const bool numlock = c != 0;
      if (numlock && !ctrl) one(rest[0] == 'D' ? '.' : static_cast<uint8_t>(rest[0]));
      else if (const CursorKey* ck = CursorBlockKey(key)) cursor(*ck);
    }
    return out;
  }

  if (Is(code, "Backspace")) {
    if (alt) two(kAltBackspaceScan);
    else one(ctrl ? 127 : 8);
    return out;
  }
  if (Is(code, "Tab")) {
    if (alt) two(kAltTabScan);
    else if (ctrl) two(kCtrlTabScan);
    else if (k.shift) two(kShiftTabScan);
    else one(9);
    return out;
  }
  if (Is(code, "Escape")) {
    if (alt) two(kAltEscapeScan);
    else one(27);
    return out;
  }
  if (const CursorKey* c = CursorBlockKey(code)) {
    cursor(*c);
    return out;
  }
  if (code[0] == 'F' && code[1] >= '1' && code[1] <= '9') {
    const int n = code[2] == 0 ? code[1] - '0' : (code[1] == '1' && code[2] == '0' && code[3] == 0) ? 10 : 0;
    if (n == 0) return out;  // F11 and F12 stay the browser's
    const uint8_t base = alt ? kF1Alt : ctrl ? kF1Ctrl : k.shift ? kF1Shift : kF1Plain;
    two(static_cast<uint8_t>(base + n - 1));
    return out;
  }

  // Letters by the layout's meaning for Ctrl, by position for Alt, as a PC keyboard does.
  const bool letter_code =
      std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == 0;
  const bool digit_code =
      std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && code[6] == 0;
  if (ctrl && !alt) {
    const char32_t c = SingleCharacter(key);
    if (c >= 'a' && c <= 'z') one(static_cast<uint8_t>(c - 'a' + 1));
    else if (c >= 'A' && c <= 'Z') one(static_cast<uint8_t>(c - 'A' + 1));
    else if (letter_code) one(static_cast<uint8_t>(code[3] - 'A' + 1));
    else out.handled = c != 0;
    return out;
  }
  if (alt) {
    if (letter_code && !ctrl) two(kLetterScan[code[3] - 'A']);
    else if (digit_code && !ctrl) two(kAltDigitScan[code[5] - '0']);
    return out;
  }

  const char32_t c = SingleCharacter(key);
  if (c >= 0x20 && c != 0x7F) {
    out.handled = true;
    const int b = Cp437FromUnicode(c);
    if (b >= 0) one(static_cast<uint8_t>(b));
  }
  return out;
}
