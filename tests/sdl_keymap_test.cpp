// Key translation: sequences of SDL events, as SDL delivers them, to the bytes of DOS getch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl/keymap.h"

namespace {

// Feeds made-up SDL events through a KeyTranslator and compares the bytes that come out with those
// DOS getch would give. Down, Up and Text build single events, a table strings them into key
// sequences, and Translated runs each sequence through one translator and joins the bytes. The
// order inside a sequence matters, because a key press can decide whether the text event after it
// counts. The last test follows the fullscreen flag, which travels beside the bytes and not among
// them.
SDL_Event Down(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = 0, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

// Starts from Down so that a release carries the same key and modifiers as its press. Both the
// type and the state are then overwritten, since SDL records the release in each of them.
SDL_Event Up(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = 0) {
  SDL_Event e = Down(scancode, sym, mod);
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  return e;
}

// Stands for the text SDL sends apart from the key press. The argument is UTF-8 and must not be
// null; an accented letter such as \xC3\xA9 is two bytes here but one code page byte in the
// result.
SDL_Event Text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // The limit leaves the last byte of SDL's fixed array alone. strncpy pads shorter input with
  // null bytes, so the texts used here, three bytes at the longest, are terminated; text that
  // reached the limit would be cut.
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

// One translator sees the whole sequence, so what a press leaves pending still applies to the
// events after it, and a new call starts with nothing pending. toggled may be null when the caller
// only wants the bytes.
std::vector<uint8_t> Translated(const std::vector<SDL_Event>& events, bool* toggled = nullptr) {
  KeyTranslator t;
  std::vector<uint8_t> bytes;
  for (const SDL_Event& e : events) {
    const KeyBytes k = t.Translate(e);
    // The count sets the length, because 0 is a real byte here: the Up key gives the two bytes 0
    // and 0x48. A count of 0 adds nothing.
    bytes.insert(bytes.end(), k.bytes, k.bytes + k.count);
    // The flag is only ever raised, so one toggle anywhere in the sequence is kept. A caller that
    // reuses its variable must clear it first.
    if (toggled && k.toggle_fullscreen) *toggled = true;
  }
  return bytes;
}

// NumLock is passed as a modifier on each event. A case without it means NumLock is off: keypad 8
// gives '8' with it, and 0, 0x48 without.
constexpr Uint16 kNum = KMOD_NUM;

// One sequence and the exact bytes it must give, in order. An empty byte list means that the
// events must produce nothing at all.
struct Case {
  const char* name;
  std::vector<SDL_Event> events;
  std::vector<uint8_t> bytes;
};

// Whole byte lists are compared, so a doubled character fails just as a lost one does: keypad 8
// with NumLock on sends both a press and the text "8", yet must give one '8'. The layout cases fix
// which field counts. Ctrl goes by the symbol, so the Y position with symbol z gives 26; Alt goes
// by the position, so the Q position with symbol a gives 0, 0x10.
TEST(SdlKeymap, EventsBecomeTheBytesOfDosGetch) {
  const Case cases[] = {
      // Printable keys: the character comes from the text event, once.
      {"letter", {Down(SDL_SCANCODE_A, SDLK_a), Text("a")}, {'a'}},
      {"shifted letter",
       {Down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), Down(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT),
        Text("A")},
       {'A'}},
      {"German layout: the Y position gives z", {Down(SDL_SCANCODE_Y, SDLK_z), Text("z")}, {'z'}},
      {"AltGr keeps its text", {Down(SDL_SCANCODE_Q, SDLK_q, KMOD_RALT), Text("@")}, {'@'}},
      {"accented letter in code page 437", {Down(SDL_SCANCODE_2, SDLK_2), Text("\xC3\xA9")}, {0x82}},
      {"character the code page lacks", {Text("\xE2\x82\xAC")}, {}},
      {"key repeat repeats",
       {Down(SDL_SCANCODE_A, SDLK_a), Text("a"), Down(SDL_SCANCODE_A, SDLK_a, 0, true), Text("a"),
        Up(SDL_SCANCODE_A, SDLK_a)},
       {'a', 'a'}},
      // Control keys with a character code.
      {"Enter", {Down(SDL_SCANCODE_RETURN, SDLK_RETURN)}, {13}},
      {"keypad Enter", {Down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kNum)}, {13}},
      {"Backspace", {Down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)}, {8}},
      {"Escape", {Down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)}, {27}},
      {"Tab", {Down(SDL_SCANCODE_TAB, SDLK_TAB)}, {9}},
      {"Ctrl+C", {Down(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL)}, {3}},
      {"Ctrl+Z with text dropped", {Down(SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL), Text("z")}, {26}},
      {"Ctrl+Y", {Down(SDL_SCANCODE_Y, SDLK_y, KMOD_LCTRL)}, {25}},
      {"Ctrl+Z by the layout: German Z at the Y position", {Down(SDL_SCANCODE_Y, SDLK_z, KMOD_LCTRL)}, {26}},
      // Keys without one: 0 and the scan code.
      {"Up", {Down(SDL_SCANCODE_UP, SDLK_UP)}, {0, 0x48}},
      {"Left", {Down(SDL_SCANCODE_LEFT, SDLK_LEFT)}, {0, 0x4B}},
      {"Right", {Down(SDL_SCANCODE_RIGHT, SDLK_RIGHT)}, {0, 0x4D}},
      {"Down", {Down(SDL_SCANCODE_DOWN, SDLK_DOWN)}, {0, 0x50}},
      {"Home End PgUp PgDn",
       {Down(SDL_SCANCODE_HOME, SDLK_HOME), Down(SDL_SCANCODE_END, SDLK_END),
        Down(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), Down(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN)},
       {0, 0x47, 0, 0x4F, 0, 0x49, 0, 0x51}},
      {"Insert", {Down(SDL_SCANCODE_INSERT, SDLK_INSERT)}, {0, 0x52}},
      {"Delete", {Down(SDL_SCANCODE_DELETE, SDLK_DELETE)}, {0, 0x53}},
      {"Ctrl+Left", {Down(SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL)}, {0, 0x73}},
      {"F1 and F10", {Down(SDL_SCANCODE_F1, SDLK_F1), Down(SDL_SCANCODE_F10, SDLK_F10)}, {0, 0x3B, 0, 0x44}},
      {"F5", {Down(SDL_SCANCODE_F5, SDLK_F5)}, {0, 0x3F}},
      {"Shift+F5", {Down(SDL_SCANCODE_F5, SDLK_F5, KMOD_LSHIFT)}, {0, 0x58}},
      {"Ctrl+F5", {Down(SDL_SCANCODE_F5, SDLK_F5, KMOD_LCTRL)}, {0, 0x62}},
      {"Alt+F5", {Down(SDL_SCANCODE_F5, SDLK_F5, KMOD_LALT)}, {0, 0x6C}},
      {"Alt+X, its text dropped", {Down(SDL_SCANCODE_X, SDLK_x, KMOD_LALT), Text("x")}, {0, 0x2D}},
      {"Alt+Q by position on a French layout",
       {Down(SDL_SCANCODE_Q, SDLK_a, KMOD_LALT), Text("a")},
       {0, 0x10}},
      // Alt with the digit row: the PC's scan codes 0x78 (Alt+1) to 0x81 (Alt+0), its text dropped.
      {"Alt+1 Alt+2 Alt+3",
       {Down(SDL_SCANCODE_1, SDLK_1, KMOD_LALT), Text("1"), Down(SDL_SCANCODE_2, SDLK_2, KMOD_LALT),
        Text("2"), Down(SDL_SCANCODE_3, SDLK_3, KMOD_LALT), Text("3")},
       {0, 0x78, 0, 0x79, 0, 0x7A}},
      {"Alt+9 and Alt+0",
       {Down(SDL_SCANCODE_9, SDLK_9, KMOD_LALT), Down(SDL_SCANCODE_0, SDLK_0, KMOD_LALT)},
       {0, 0x80, 0, 0x81}},
      // The keypad by NumLock, with Shift inverting it; its text never doubles the digit.
      {"NumLock on: keypad 8 once", {Down(SDL_SCANCODE_KP_8, SDLK_KP_8, kNum), Text("8")}, {'8'}},
      {"NumLock on: keypad 0 and .",
       {Down(SDL_SCANCODE_KP_0, SDLK_KP_0, kNum), Text("0"),
        Down(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kNum), Text(".")},
       {'0', '.'}},
      {"NumLock off: keypad 2 is Down", {Down(SDL_SCANCODE_KP_2, SDLK_KP_2)}, {0, 0x50}},
      {"NumLock off: keypad 8 7 9",
       {Down(SDL_SCANCODE_KP_8, SDLK_KP_8), Down(SDL_SCANCODE_KP_7, SDLK_KP_7),
        Down(SDL_SCANCODE_KP_9, SDLK_KP_9)},
       {0, 0x48, 0, 0x47, 0, 0x49}},
      {"NumLock off: keypad 0 and . are Insert and Delete",
       {Down(SDL_SCANCODE_KP_0, SDLK_KP_0), Down(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD)},
       {0, 0x52, 0, 0x53}},
      {"NumLock off: keypad 5 gives nothing", {Down(SDL_SCANCODE_KP_5, SDLK_KP_5)}, {}},
      {"NumLock on with Shift: keypad 4 is Left",
       {Down(SDL_SCANCODE_KP_4, SDLK_KP_4, kNum | KMOD_LSHIFT)},
       {0, 0x4B}},
      {"NumLock off with Shift: keypad 6 is 6",
       {Down(SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_RSHIFT), Text("6")},
       {'6'}},
      {"keypad + - * / with NumLock off",
       {Down(SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS), Text("+"), Down(SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS),
        Text("-"), Down(SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY), Text("*"),
        Down(SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE), Text("/")},
       {'+', '-', '*', '/'}},
      // Dropping a text is for its own press only.
      {"text after a key without text still counts",
       {Down(SDL_SCANCODE_UP, SDLK_UP), Down(SDL_SCANCODE_B, SDLK_b), Text("b")},
       {0, 0x48, 'b'}},
      {"keypad digit then a letter",
       {Down(SDL_SCANCODE_KP_8, SDLK_KP_8, kNum), Text("8"), Down(SDL_SCANCODE_N, SDLK_n, kNum), Text("n")},
       {'8', 'n'}},
      // An input method (a dead key under IBus) sends its text with no key event of its own.
      {"composed text after a key that gives no text",
       {Down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), Text("\xC3\xA9"), Down(SDL_SCANCODE_UP, SDLK_UP),
        Text("\xC3\xA9")},
       {8, 0x82, 0, 0x48, 0x82}},
      {"composed text after a released keypad key",
       {Down(SDL_SCANCODE_KP_2, SDLK_KP_2), Up(SDL_SCANCODE_KP_2, SDLK_KP_2), Text("\xC3\xA9")},
       {0, 0x50, 0x82}},
      {"modifier keys alone give nothing",
       {Down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
        Down(SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, kNum)},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own translator inside Translated. A case that ends with a text still to
    // be dropped, such as Ctrl+Y, therefore cannot swallow the first text of the next one.
    EXPECT_EQ(Translated(c.events), c.bytes);
  }
}

// Checks the two results apart: the key must raise the flag and also leave the byte list empty.
TEST(SdlKeymap, AltEnterTogglesFullscreenAndNeverReachesTheProgram) {
  bool toggled = false;
  // The carriage return text is sent as well, since dropping only the press would still let a 13
  // through.
  EXPECT_TRUE(Translated({Down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), Text("\r")}, &toggled).empty());
  EXPECT_TRUE(toggled);
  // Translated never clears the flag, so without this the check after plain Enter would see the
  // value left by Alt+Enter.
  toggled = false;
  // The same key without Alt gives its byte and no toggle, which shows that the modifier makes the
  // difference.
  EXPECT_EQ(Translated({Down(SDL_SCANCODE_RETURN, SDLK_RETURN)}, &toggled), std::vector<uint8_t>{13});
  EXPECT_FALSE(toggled);
}

}  // namespace
