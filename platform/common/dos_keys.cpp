#include "platform/common/dos_keys.h"

namespace {

int Index(PcKey k) { return static_cast<int>(k); }
bool Within(PcKey k, PcKey first, PcKey last) { return Index(k) >= Index(first) && Index(k) <= Index(last); }

// Scan codes of the letter keys A..Z, sent after 0 with Alt.
constexpr uint8_t kLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};
// Scan codes of Alt+0, Alt+1 .. Alt+9, by digit.
constexpr uint8_t kAltDigitScan[10] = {0x81, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80};

// The cursor block's codes plain, with Ctrl and with Alt, in PcKey's order from Home.
struct CursorCodes {
  uint8_t plain, ctrl, alt;
};
constexpr CursorCodes kCursorBlock[10] = {
    {0x47, 0x77, 0x97}, {0x48, 0x8D, 0x98}, {0x49, 0x84, 0x99}, {0x4B, 0x73, 0x9B}, {0x4D, 0x74, 0x9D},
    {0x4F, 0x75, 0x9F}, {0x50, 0x91, 0xA0}, {0x51, 0x76, 0xA1}, {0x52, 0x92, 0xA2}, {0x53, 0x93, 0xA3},
};
// The cursor key each keypad key stands for without NumLock, from keypad 0 to the point;
// keypad 5 stands for none.
constexpr PcKey kKeypadCursor[11] = {
    PcKey::Insert, PcKey::End,  PcKey::Down, PcKey::PageDown, PcKey::Left,   PcKey::Other,
    PcKey::Right,  PcKey::Home, PcKey::Up,   PcKey::PageUp,   PcKey::Delete,
};

// F1's code plain, with Shift, Ctrl and Alt; F2..F10 follow each.
constexpr uint8_t kF1Plain = 0x3B, kF1Shift = 0x54, kF1Ctrl = 0x5E, kF1Alt = 0x68;

// Backspace, Tab and Escape with modifiers.
constexpr uint8_t kAltBackspaceScan = 0x0E, kShiftTabScan = 0x0F, kCtrlTabScan = 0x94, kAltTabScan = 0xA5,
                  kAltEscapeScan = 0x01;

}  // namespace

bool IsKeypadDigit(PcKey key) { return Within(key, PcKey::Keypad0, PcKey::KeypadPoint); }
bool IsCursorBlock(PcKey key) { return Within(key, PcKey::Home, PcKey::Delete); }

DosKeyCode TranslatePcKey(const PcKeyPress& p) {
  DosKeyCode out;
  auto one = [&](uint8_t b) {
    out.bytes[0] = b;
    out.count = 1;
  };
  auto two = [&](uint8_t scan) {
    out.bytes[0] = 0;
    out.bytes[1] = scan;
    out.count = 2;
  };
  auto cursor = [&](PcKey k) {
    const CursorCodes& c = kCursorBlock[Index(k) - Index(PcKey::Home)];
    two(p.alt ? c.alt : p.ctrl ? c.ctrl : c.plain);
  };
  const PcKey k = p.key;

  if (k == PcKey::Enter || k == PcKey::KeypadEnter) {
    if (!p.alt) one(p.ctrl ? 10 : 13);  // Alt+Enter is the window's own key
    return out;
  }

  if (IsKeypadDigit(k)) {
    out.text = KeyText::Replaced;
    if (p.alt) return out;  // Alt+keypad digits compose codes on a PC: not here
    const int i = Index(k) - Index(PcKey::Keypad0);
    if (p.keypad_digits && !p.ctrl) one(k == PcKey::KeypadPoint ? '.' : static_cast<uint8_t>('0' + i));
    else if (kKeypadCursor[i] != PcKey::Other) cursor(kKeypadCursor[i]);
    return out;
  }

  switch (k) {
    case PcKey::KeypadPlus:
      out.text = KeyText::Replaced;
      one('+');
      return out;
    case PcKey::KeypadMinus:
      out.text = KeyText::Replaced;
      one('-');
      return out;
    case PcKey::KeypadStar:
      out.text = KeyText::Replaced;
      one('*');
      return out;
    case PcKey::KeypadSlash:
      out.text = KeyText::Replaced;
      one('/');
      return out;
    case PcKey::Backspace:
      if (p.alt) two(kAltBackspaceScan);
      else one(p.ctrl ? 127 : 8);
      return out;
    case PcKey::Tab:
      if (p.alt) two(kAltTabScan);
      else if (p.ctrl) two(kCtrlTabScan);
      else if (p.shift) two(kShiftTabScan);
      else one(9);
      return out;
    case PcKey::Escape:
      if (p.alt) two(kAltEscapeScan);
      else one(27);
      return out;
    default: break;
  }

  if (IsCursorBlock(k)) {
    cursor(k);
    return out;
  }

  if (Within(k, PcKey::F1, PcKey::F10)) {
    const int i = Index(k) - Index(PcKey::F1);
    two(static_cast<uint8_t>((p.alt ? kF1Alt : p.ctrl ? kF1Ctrl : p.shift ? kF1Shift : kF1Plain) + i));
    return out;
  }

  // Letters by the layout's meaning for Ctrl, by position for Alt, as a PC keyboard does.
  if (p.ctrl || p.alt) {
    out.text = KeyText::Replaced;
    const bool letter_key = Within(k, PcKey::A, PcKey::Z),
               digit_key = Within(k, PcKey::Digit0, PcKey::Digit9);
    if (p.ctrl && !p.alt) {
      if (p.letter >= 'a' && p.letter <= 'z') one(static_cast<uint8_t>(p.letter - 'a' + 1));
      else if (letter_key) one(static_cast<uint8_t>(Index(k) - Index(PcKey::A) + 1));
    } else if (p.alt && !p.ctrl) {
      if (letter_key) two(kLetterScan[Index(k) - Index(PcKey::A)]);
      else if (digit_key) two(kAltDigitScan[Index(k) - Index(PcKey::Digit0)]);
    }
    return out;
  }

  // Anything else is a printable key (or none at all): its character is the layout's.
  out.text = KeyText::Follows;
  return out;
}
