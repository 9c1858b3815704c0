/*
 * Keeps a pointer to the backend in use, at first a built-in one that throws where a wait for
 * input could never end.
 */
#include "platform/machine/backend.h"

#include <chrono>

#include "platform/machine/machine.h"

namespace {

// Serves until a real backend is installed: no window and no input, like an empty script.
class InputlessBackend : public Backend {
 public:
  void Poll() override {}
  void WaitForKey() override {
    // A key already queued lets the wait return; otherwise nothing could bring one.
    if (!KeyWaiting()) throw ScriptExhausted("the program waits for a key but no backend is installed");
  }
  // No window shows the picture, so clearing the flag alone counts as presenting it.
  void WaitForRetrace() override { machine.picture_changed = false; }
  void Delay(unsigned) override {}
  void WaitForMouse() override {
    throw ScriptExhausted("the program waits for the mouse but no backend is installed");
  }
  void SetMouseCapture(bool) override {}
  void SetSpeaker(unsigned) override {}
};

InputlessBackend built_in;
Backend* current = &built_in;

}  // namespace

uint64_t Backend::Milliseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

Backend& CurrentBackend() { return *current; }

// The pointer is borrowed: the caller keeps the backend alive while it is installed.
void InstallBackend(Backend* backend) { current = backend ? backend : &built_in; }
