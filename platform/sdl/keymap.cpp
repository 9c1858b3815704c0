#include "platform/sdl/keymap.h"

#include <string_view>

#include "platform/common/pc_keyboard.h"
#include "platform/host/cp437.h"
#include "platform/host/utf8.h"

namespace {

// A keypad key: its digit (or '.') with NumLock on, its cursor key with NumLock off.
struct KeypadKey {
  SDL_Scancode scancode;
  char digit;
  const CursorKey* cursor;  // null for keypad 5, which gives nothing then
};
constexpr KeypadKey kKeypad[] = {
    {SDL_SCANCODE_KP_7, '7', &kHome},        {SDL_SCANCODE_KP_8, '8', &kUp},
    {SDL_SCANCODE_KP_9, '9', &kPgUp},        {SDL_SCANCODE_KP_4, '4', &kLeft},
    {SDL_SCANCODE_KP_5, '5', nullptr},       {SDL_SCANCODE_KP_6, '6', &kRight},
    {SDL_SCANCODE_KP_1, '1', &kEnd},         {SDL_SCANCODE_KP_2, '2', &kDown},
    {SDL_SCANCODE_KP_3, '3', &kPgDn},        {SDL_SCANCODE_KP_0, '0', &kInsert},
    {SDL_SCANCODE_KP_PERIOD, '.', &kDelete},
};

const CursorKey* GreyCursorKey(SDL_Scancode s) {
  switch (s) {
    case SDL_SCANCODE_HOME: return &kHome;
    case SDL_SCANCODE_UP: return &kUp;
    case SDL_SCANCODE_PAGEUP: return &kPgUp;
    case SDL_SCANCODE_LEFT: return &kLeft;
    case SDL_SCANCODE_RIGHT: return &kRight;
    case SDL_SCANCODE_END: return &kEnd;
    case SDL_SCANCODE_DOWN: return &kDown;
    case SDL_SCANCODE_PAGEDOWN: return &kPgDn;
    case SDL_SCANCODE_INSERT: return &kInsert;
    case SDL_SCANCODE_DELETE: return &kDelete;
    default: return nullptr;
  }
}

}  // namespace

KeyBytes KeyTranslator::Translate(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN) return TranslateKeyDown(event.key.keysym);
  if (event.type == SDL_TEXTINPUT) return TranslateText(event.text.text);
  // A press's own text comes before its release: text after that is an input method's.
  if (event.type == SDL_KEYUP) drop_text_ = false;
  return {};
}

KeyBytes KeyTranslator::TranslateKeyDown(const SDL_Keysym& key) {
  KeyBytes out;
  // Every press decides afresh whether its own text is wanted.
  drop_text_ = false;

  const bool shift = key.mod & KMOD_SHIFT;
  const bool ctrl = key.mod & KMOD_CTRL;
  const bool alt = key.mod & KMOD_LALT;  // right Alt is AltGr on many layouts: its text counts
  const bool any_alt = key.mod & KMOD_ALT;
  const bool numlock = key.mod & KMOD_NUM;

  // Only a key that SDL also sends text for drops the next text: after Enter, Backspace,
  // Tab, Escape, the cursor block or an F-key, the next text is an input method's (a dead
  // key's letter under IBus comes with no key event of its own) and must be kept.
  auto one = [&](uint8_t b) {
    out.bytes[0] = b;
    out.count = 1;
  };
  auto two = [&](uint8_t scan) {
    out.bytes[0] = 0;
    out.bytes[1] = scan;
    out.count = 2;
  };
  auto typed = [&](uint8_t b) {  // a key whose text SDL sends as well
    one(b);
    drop_text_ = true;
  };
  auto cursor = [&](const CursorKey& c) { two(alt ? c.alt : ctrl ? c.ctrl : c.plain); };

  const SDL_Scancode s = key.scancode;

  if (s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_KP_ENTER) {
    if (any_alt) {
      out.toggle_fullscreen = true;
      drop_text_ = true;
    } else {
      one(ctrl ? 10 : 13);
    }
    return out;
  }

  if (s == SDL_SCANCODE_PRINTSCREEN) {
    out.save_screenshot = true;
    drop_text_ = true;
    return out;
  }

  for (const KeypadKey& k : kKeypad) {
    if (k.scancode != s) continue;
    drop_text_ = true;
    if (alt) return out;  // Alt+keypad digits compose codes on a PC: not here
    if ((numlock != shift) && !ctrl) {
      typed(static_cast<uint8_t>(k.digit));
    } else if (k.cursor) {
      cursor(*k.cursor);
    }
    return out;
  }

  switch (s) {
    case SDL_SCANCODE_KP_PLUS: typed('+'); return out;
    case SDL_SCANCODE_KP_MINUS: typed('-'); return out;
    case SDL_SCANCODE_KP_MULTIPLY: typed('*'); return out;
    case SDL_SCANCODE_KP_DIVIDE: typed('/'); return out;
    case SDL_SCANCODE_BACKSPACE:
      if (alt) two(kAltBackspaceScan);
      else one(ctrl ? 127 : 8);
      return out;
    case SDL_SCANCODE_TAB:
      if (alt) two(kAltTabScan);
      else if (ctrl) two(kCtrlTabScan);
      else if (shift) two(kShiftTabScan);
      else one(9);
      return out;
    case SDL_SCANCODE_ESCAPE:
      if (alt) two(kAltEscapeScan);
      else one(27);
      return out;
    default: break;
  }

  if (const CursorKey* c = GreyCursorKey(s)) {
    cursor(*c);
    return out;
  }

  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) {
    const int i = s - SDL_SCANCODE_F1;
    two(static_cast<uint8_t>((alt ? kF1Alt : ctrl ? kF1Ctrl : shift ? kF1Shift : kF1Plain) + i));
    return out;
  }

  // Letters by the layout's meaning for Ctrl, by position for Alt, as a PC keyboard does.
  if (ctrl || alt) {
    drop_text_ = true;
    if (ctrl && !alt) {
      int letter = -1;
      if (key.sym >= SDLK_a && key.sym <= SDLK_z) letter = key.sym - SDLK_a;
      else if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) letter = s - SDL_SCANCODE_A;
      if (letter >= 0) one(static_cast<uint8_t>(letter + 1));
    } else if (alt && !ctrl) {
      if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) two(kLetterScan[s - SDL_SCANCODE_A]);
      else if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) two(kAltDigitScan[(s - SDL_SCANCODE_1 + 1) % 10]);
    }
  }
  // Anything else is a printable key: its character follows as text.
  return out;
}

KeyBytes KeyTranslator::TranslateText(const char* utf8) {
  KeyBytes out;
  if (drop_text_) {
    drop_text_ = false;
    return out;
  }
  const std::string_view text = utf8;
  size_t pos = 0;
  while (pos < text.size() && out.count < static_cast<int>(sizeof out.bytes)) {
    const int b = Cp437FromUnicode(NextUtf8(text, pos));
    if (b >= 0) out.bytes[out.count++] = static_cast<uint8_t>(b);
  }
  return out;
}
