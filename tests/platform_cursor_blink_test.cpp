// The cursor blink: a backend that waits MsToNextBlink wakes exactly as the cursor changes.
#include <gtest/gtest.h>

#include "platform/common/cursor_blink.h"

namespace {

TEST(CursorBlink, TheWaitEndsExactlyWhenTheCursorChanges) {
  EXPECT_TRUE(CursorPhaseOn(0));
  // The times near 2^40 ms do not fit in 32 bits, though the wait does.
  for (uint64_t now : {uint64_t{0}, uint64_t{1}, uint64_t{266}, uint64_t{267}, uint64_t{533}, uint64_t{534},
                       uint64_t{1} << 40, (uint64_t{1} << 40) + 266}) {
    SCOPED_TRACE(now);
    const uint32_t wait = MsToNextBlink(now);
    ASSERT_GE(wait, 1u);
    ASSERT_LE(wait, kBlinkMs);
    // One millisecond before the wait ends the old phase must still hold, and at its end the new
    // one: a wait off by one either way fails.
    EXPECT_EQ(CursorPhaseOn(now + wait - 1), CursorPhaseOn(now)) << "woke after the change";
    EXPECT_NE(CursorPhaseOn(now + wait), CursorPhaseOn(now)) << "woke before the change";
    EXPECT_EQ(CursorPhaseOn(now + 2 * kBlinkMs), CursorPhaseOn(now)) << "not a steady blink";
  }
}

}  // namespace
