/*
 * Splits time into spans of kBlinkMs and shows the cursor in the even ones: on for 0..266, off for
 * 267..533.
 */
#include "platform/common/cursor_blink.h"

bool CursorPhaseOn(uint64_t now_ms) { return (now_ms / kBlinkMs) % 2 == 0; }

uint32_t MsToNextBlink(uint64_t now_ms) { return kBlinkMs - static_cast<uint32_t>(now_ms % kBlinkMs); }
