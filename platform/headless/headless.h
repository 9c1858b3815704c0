// The test backend: no window and no waiting. Keys and mouse steps come from a script;
// waits only advance a virtual clock. A blocking read with nothing left in the script
// throws ScriptExhausted, so a test fails at once instead of hanging. A script may end with
// the window being closed: the waits then throw QuitRequest, as the real window's do.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "platform/machine/backend.h"

struct MouseStep {
  int dx, dy;   // motion counts added before the poll
  int buttons;  // buttons held during the poll
};

class HeadlessBackend : public Backend {
 public:
  void PushKeys(const std::string& bytes);
  void PushKey(uint8_t byte);
  void PushMouse(int dx, int dy, int buttons);
  // The user closes the window once the program has read every scripted key (and, in a
  // mouse poll, every scripted mouse step).
  void PushClose() { close_after_script = true; }

  void Poll() override;
  void WaitForKey() override;
  void WaitForRetrace() override;
  void Delay(unsigned ms) override;
  void WaitForMouse() override;
  void SetMouseCapture(bool on) override { mouse_captured = on; }
  void SetSpeaker(unsigned hz) override { speaker_hz = hz; }
  uint64_t Milliseconds() override { return virtual_ms; }
  void SetTitle(const std::string& text) override { title = text; }

  // A program that only polls for a key (as the intro does) would spin for ever on an
  // empty script: after this many frames in a row without any key, the next flip throws.
  uint64_t idle_retrace_limit = 1000000;

  std::deque<uint8_t> keys;
  std::deque<MouseStep> mouse;
  uint64_t virtual_ms = 0;  // how long the waits would have taken
  uint64_t retraces = 0;
  uint64_t presents = 0;         // frames whose picture had changed
  uint64_t moving_retraces = 0;  // frames in which the program's state moved (NoteFrameState)
  uint64_t idle_retraces = 0;    // frames in a row shown without a key to read
  bool close_after_script = false;
  bool mouse_captured = false;
  unsigned speaker_hz = 0;
  std::string title = "KOB";  // the last title the program gave

 private:
  bool KeysUsedUp() const;
  // Throws QuitRequest once the window is closed or a quit signal came.
  void ThrowIfQuitting(bool script_used_up) const;
};
