/*
 * Plays a script of keys and mouse steps into the machine and counts time instead of letting it
 * pass. Poll moves keys from the script to the machine's queue, and the waits advance the virtual
 * clock or hand over a mouse step. Each wait tests for quitting before it reports an exhausted
 * script, so a scripted close ends in QuitRequest.
 */
#include "platform/headless/headless.h"

#include "platform/host/signals.h"
#include "platform/machine/machine.h"

namespace {
constexpr uint64_t kRetracesPerSecond = 60;
}  // namespace

void HeadlessBackend::PushKeys(const std::string& bytes) {
  for (char c : bytes) keys.push_back(static_cast<uint8_t>(c));
}

void HeadlessBackend::PushKey(uint8_t byte) { keys.push_back(byte); }

void HeadlessBackend::PushMouse(int dx, int dy, int buttons) { mouse.push_back({dx, dy, buttons}); }

// Keys already handed to the machine but not yet read still count as unused.
bool HeadlessBackend::KeysUsedUp() const { return keys.empty() && !KeyWaiting(); }

void HeadlessBackend::ThrowIfQuitting(bool script_used_up) const {
  if ((close_after_script && script_used_up) || QuitSignalled()) throw QuitRequest{};
}

// A key the machine's queue does not accept stays at the front of the script for the next Poll.
void HeadlessBackend::Poll() {
  while (!keys.empty() && PushKeyByte(keys.front())) keys.pop_front();
  ThrowIfQuitting(KeysUsedUp());
}

void HeadlessBackend::WaitForKey() {
  Poll();
  if (!KeyWaiting())
    throw ScriptExhausted("the program waits for a key but the test script has no more keys");
}

void HeadlessBackend::WaitForRetrace() {
  // Whole milliseconds of n retraces, so that 60 of them make exactly one second.
  const uint64_t before = retraces * 1000 / kRetracesPerSecond;
  retraces++;
  // Adding the difference of two rounded totals keeps rounding from building up: the first three
  // retraces add 16, 17 and 17 ms, together 50.
  virtual_ms += retraces * 1000 / kRetracesPerSecond - before;
  if (machine.picture_changed) {
    presents++;
    machine.picture_changed = false;
  }
  if (TakeStateMoved()) moving_retraces++;
  ThrowIfQuitting(KeysUsedUp());
  // One unread key restarts the count; with a limit of 2, the third idle frame in a row throws.
  idle_retraces = KeysUsedUp() ? idle_retraces + 1 : 0;
  if (idle_retraces > idle_retrace_limit)
    throw ScriptExhausted(
        "the program keeps showing frames without a key to read and the test "
        "script has no more keys");
}

void HeadlessBackend::Delay(unsigned ms) {
  virtual_ms += ms;
  ThrowIfQuitting(KeysUsedUp());
}

void HeadlessBackend::WaitForMouse() {
  ThrowIfQuitting(mouse.empty());
  if (mouse.empty())
    throw ScriptExhausted("the program waits for the mouse but the test script has no more mouse input");
  const MouseStep step = mouse.front();
  mouse.pop_front();
  AddMouseMotion(step.dx, step.dy);
  SetMouseButtons(step.buttons);
}
