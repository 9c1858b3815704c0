// SDL keyboard events to the byte stream DOS getch delivers. Pure: no SDL calls, so tests
// can feed it a table of events.
#pragma once
#include <SDL.h>

#include <cstdint>

struct KeyBytes {
  uint8_t bytes[32];
  int count = 0;
  bool toggle_fullscreen = false;  // the window's own hot key, Alt+Enter
  bool save_screenshot = false;    // PrintScreen: the window's, never the program's
};

class KeyTranslator {
 public:
  // Takes one SDL event; what it means to the program comes back as bytes.
  KeyBytes Translate(const SDL_Event& event);
  // Forgets the key in progress, as a translator just made; the backend calls it on opening.
  void Reset() { drop_text_ = false; }

 private:
  KeyBytes TranslateKeyDown(const SDL_Keysym& key);
  KeyBytes TranslateText(const char* utf8);

  // The key just pressed was already turned into bytes (or must give none), so the text
  // event SDL sends after it for the same press must be dropped.
  bool drop_text_ = false;
};
