// One run of the whole editor on arbitrary bytes: the bytes become key bytes and mouse steps
// of the headless backend, the editor starts as the program does (without the intro) and runs
// frame by frame, and after every frame the object keeps to the data model and no page
// write strayed into the guard bytes. Shared by the fuzz target and the regression tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/editor.h"
#include "platform/headless/headless.h"
#include "platform/machine/machine.h"
#include "state/state.h"
#include "tests/invariants.h"

namespace editorcase {

// Marks a mouse step in the input: the next three bytes are dx, dy (signed) and the buttons.
constexpr uint8_t kMouseMarker = 0xFE;

struct Script {
  std::string keys;
  std::vector<MouseStep> mouse;
};

// The file menu's shell must never start under the fuzzer, so a 'd' or 'D' right after an
// 'f' is dropped; and '/' is dropped so that typed file names stay inside the work directory.
inline Script Decode(const uint8_t* data, size_t size) {
  Script s;
  for (size_t i = 0; i < size; i++) {
    const uint8_t b = data[i];
    if (b == kMouseMarker) {
      if (i + 3 >= size) break;
      s.mouse.push_back(
          {static_cast<int8_t>(data[i + 1]), static_cast<int8_t>(data[i + 2]), data[i + 3] & 7});
      i += 3;
      continue;
    }
    if (b == '/') continue;
    if ((b == 'd' || b == 'D') && !s.keys.empty() && s.keys.back() == 'f') continue;
    s.keys.push_back(static_cast<char>(b));
  }
  return s;
}

// The program's start-up up to its first editor frame, with the intro left out.
inline void StartWithoutIntro() {
  ResetMachine();
  StartUp();
  NewObject();
  ViewMode = kPolygonView;
}

// Runs frames until the script is used up or the user quits; empty when every frame kept the
// rules, else the frame and the broken rule. Must run in a private working directory.
inline std::string RunScript(HeadlessBackend& backend, const Script& script, int idle_frames = 2) {
  backend.PushKeys(script.keys);
  for (const MouseStep& m : script.mouse) backend.PushMouse(m.dx, m.dy, m.buttons);
  const size_t frame_limit = script.keys.size() + idle_frames + 1;
  int idle = 0;
  for (size_t frame = 0; frame < frame_limit; frame++) {
    const bool input_left = !backend.keys.empty() || KeyWaiting();
    try {
      RunEditor();
    } catch (const ScriptExhausted&) {
      // A dialog wanted more input than the stream held: the run simply ends there.
      if (!GuardsIntact()) return "frame " + std::to_string(frame) + ": guard bytes overwritten";
      return {};
    }
    if (!GuardsIntact()) return "frame " + std::to_string(frame) + ": guard bytes overwritten";
    const std::string why = BrokenInvariant(VertexRule::AnySlot);
    if (!why.empty()) return "frame " + std::to_string(frame) + ": " + why;
    if (time_to_quit != 0) break;
    if (!input_left && ++idle >= idle_frames) break;
  }
  return {};
}

inline std::string Run(const uint8_t* data, size_t size) {
  HeadlessBackend backend;
  InstallBackend(&backend);
  StartWithoutIntro();
  const std::string result = RunScript(backend, Decode(data, size));
  InstallBackend(nullptr);
  return result;
}

}  // namespace editorcase
