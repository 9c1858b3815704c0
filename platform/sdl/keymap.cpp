#include "platform/sdl/keymap.h"

#include <string_view>

#include "platform/common/dos_keys.h"
#include "platform/host/cp437.h"
#include "platform/host/utf8.h"

namespace {

// SDL's key, by its place on the keyboard, as the PC key there.
PcKey PcKeyOf(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return PcKeyAfter(PcKey::A, s - SDL_SCANCODE_A);
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return PcKeyAfter(PcKey::Digit1, s - SDL_SCANCODE_1);
  if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9)
    return PcKeyAfter(PcKey::Keypad1, s - SDL_SCANCODE_KP_1);
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return PcKeyAfter(PcKey::F1, s - SDL_SCANCODE_F1);
  switch (s) {
    case SDL_SCANCODE_0: return PcKey::Digit0;
    case SDL_SCANCODE_KP_0: return PcKey::Keypad0;
    case SDL_SCANCODE_KP_PERIOD: return PcKey::KeypadPoint;
    case SDL_SCANCODE_KP_PLUS: return PcKey::KeypadPlus;
    case SDL_SCANCODE_KP_MINUS: return PcKey::KeypadMinus;
    case SDL_SCANCODE_KP_MULTIPLY: return PcKey::KeypadStar;
    case SDL_SCANCODE_KP_DIVIDE: return PcKey::KeypadSlash;
    case SDL_SCANCODE_KP_ENTER: return PcKey::KeypadEnter;
    case SDL_SCANCODE_HOME: return PcKey::Home;
    case SDL_SCANCODE_UP: return PcKey::Up;
    case SDL_SCANCODE_PAGEUP: return PcKey::PageUp;
    case SDL_SCANCODE_LEFT: return PcKey::Left;
    case SDL_SCANCODE_RIGHT: return PcKey::Right;
    case SDL_SCANCODE_END: return PcKey::End;
    case SDL_SCANCODE_DOWN: return PcKey::Down;
    case SDL_SCANCODE_PAGEDOWN: return PcKey::PageDown;
    case SDL_SCANCODE_INSERT: return PcKey::Insert;
    case SDL_SCANCODE_DELETE: return PcKey::Delete;
    case SDL_SCANCODE_ESCAPE: return PcKey::Escape;
    case SDL_SCANCODE_RETURN: return PcKey::Enter;
    case SDL_SCANCODE_BACKSPACE: return PcKey::Backspace;
    case SDL_SCANCODE_TAB: return PcKey::Tab;
    default: return PcKey::Other;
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
  const SDL_Scancode s = key.scancode;

  // The window's own keys, with either Alt: they give the program nothing, nor their text.
  drop_text_ = true;
  if ((s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_KP_ENTER) && (key.mod & KMOD_ALT)) {
    out.toggle_fullscreen = true;
    return out;
  }
  if (s == SDL_SCANCODE_PRINTSCREEN) {
    out.save_screenshot = true;
    return out;
  }

  PcKeyPress press;
  press.key = PcKeyOf(s);
  if (key.sym >= SDLK_a && key.sym <= SDLK_z) press.letter = static_cast<char>('a' + (key.sym - SDLK_a));
  press.shift = key.mod & KMOD_SHIFT;
  press.ctrl = key.mod & KMOD_CTRL;
  press.alt = key.mod & KMOD_LALT;  // right Alt is AltGr on many layouts: its text counts
  press.keypad_digits = ((key.mod & KMOD_NUM) != 0) != press.shift;
  const DosKeyCode code = TranslatePcKey(press);
  for (int i = 0; i < code.count; i++) out.bytes[i] = code.bytes[i];
  out.count = code.count;
  // Only a key that SDL also sends text for drops the next text: after Enter, Backspace,
  // Tab, Escape, the cursor block or an F-key, the next text is an input method's (a dead
  // key's letter under IBus comes with no key event of its own) and must be kept.
  drop_text_ = code.text == KeyText::Replaced;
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
