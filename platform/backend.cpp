#include "platform/backend.h"

#include "platform/headless/headless.h"

namespace {
// Serves until a real backend is installed: no window, and an empty script.
HeadlessBackend built_in;
Backend* current = &built_in;
}  // namespace

Backend& CurrentBackend() { return *current; }

void InstallBackend(Backend* backend) {
  if (backend) {
    current = backend;
  } else {
    built_in = HeadlessBackend();
    current = &built_in;
  }
}
