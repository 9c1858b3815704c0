// A browser's keydown (KeyboardEvent.code, .key and modifiers) to the bytes DOS getch
// delivers. Pure: no browser calls, so tests can feed it a table of events.
#pragma once
#include <cstdint>

struct BrowserKey {
  const char* code;  // the physical key: "KeyA", "Numpad8", "ArrowUp", ...
  const char* key;   // what it means now: "a", "8", "ArrowUp", "Dead", ...
  bool shift, ctrl, alt;
};

struct DosKeyBytes {
  uint8_t bytes[8];
  int count = 0;
  bool handled = false;  // the key belongs to the program: keep it from the browser
};

DosKeyBytes TranslateBrowserKey(const BrowserKey& k);
