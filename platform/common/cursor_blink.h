// The text screen's cursor blink, as the VGA card's: it changes every 16 refreshes. Both
// backends take it from their own clock, in milliseconds.
#pragma once
#include <cstdint>

constexpr uint32_t kBlinkMs = 267;

// Whether the cursor shows at now_ms.
bool CursorPhaseOn(uint64_t now_ms);
// How long from now_ms until the cursor next changes, 1..kBlinkMs.
uint32_t MsToNextBlink(uint64_t now_ms);
