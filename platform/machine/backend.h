// What a backend does for the machine: bring input in, show the picture, keep time.
// The SDL backend drives a real window; the headless one runs scripted tests.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

// A wait that nothing can ever end: no key, frame or mouse step will come. Thrown instead of
// hanging, so that a test fails at once.
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Thrown by a backend's wait once the user has closed the window or a quit signal has come:
// the program then leaves whatever it was doing and shuts down as "[Q]uit" does. Nothing
// of the program's own is held across a wait, so unwinding from any wait is safe.
struct QuitRequest {};

class Backend {
 public:
  virtual ~Backend() = default;

  // Every wait below, and Poll, throws QuitRequest once the program is asked to end.

  // Takes pending host input into the machine and keeps the window live. Never blocks.
  virtual void Poll() = 0;
  // Blocks (sleeping, window live, picture presented) until a key byte is waiting.
  virtual void WaitForKey() = 0;
  // Sleeps until the next 1/60 s retrace deadline; presents the picture if it changed.
  virtual void WaitForRetrace() = 0;
  // Sleeps for ms milliseconds with the window live.
  virtual void Delay(unsigned ms) = 0;
  // Called between two polls of the mouse: sleeps briefly, presents changes, takes input.
  virtual void WaitForMouse() = 0;
  // While the program reads mouse motion the pointer is hidden and held by the window.
  virtual void SetMouseCapture(bool on) = 0;
  // The speaker: a square wave at hz, or silence for 0.
  virtual void SetSpeaker(unsigned hz) = 0;
  // The machine's clock in milliseconds, from an arbitrary start: the host's steady clock,
  // or a test backend's virtual time.
  virtual uint64_t Milliseconds();
  // The window's title, in UTF-8; called every frame, so a backend acts only on a change.
  // A backend without a title of its own ignores it.
  virtual void SetTitle(const std::string& /*title*/) {}
};

// The backend in use. Until one is installed (and after InstallBackend(nullptr)) a backend
// without input serves: no window, no waiting, and a wait for input throws ScriptExhausted.
Backend& CurrentBackend();
void InstallBackend(Backend* backend);
