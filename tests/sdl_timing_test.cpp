// The retrace schedule and a still picture's idle wait, the mouse's scale to page pixels and
// the speaker's wave: the arithmetic of the SDL backend, without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editor.h"
#include "platform/common/motion_scaler.h"
#include "platform/machine/machine.h"
#include "platform/sdl/pacer.h"
#include "platform/sdl/square_wave.h"
#include "platform/sdl/surface_presenter.h"
#include "state/state.h"
#include "test_support.h"

namespace {

TEST(SdlPacer, DeadlinesKeepSixtyHertzAndRestartAfterAStall) {
  constexpr uint64_t kHz = 1000000000;  // SDL's counter runs in nanoseconds here
  RetracePacer pacer(kHz);
  const uint64_t start = 5 * kHz;
  uint64_t deadline = pacer.NextDeadline(start);
  EXPECT_EQ(deadline, start + kHz / 60);
  // Waking 2 ms late does not push the schedule back: 60 frames still end one second on.
  for (int i = 1; i < 60; i++) deadline = pacer.NextDeadline(deadline + 2000000);
  EXPECT_EQ(deadline, start + kHz);
  // A frame that overran by 5 ms: no wait, and the next deadline stays on the schedule.
  const uint64_t overran = deadline + kHz / 60 + 5000000;
  EXPECT_EQ(pacer.NextDeadline(overran), overran);
  EXPECT_EQ(pacer.NextDeadline(overran + 1000), start + kHz + 2 * kHz / 60);
  // A stall of half a second: no wait now, then a fresh period from the moment of return.
  const uint64_t late = start + kHz + kHz / 2;
  EXPECT_EQ(pacer.NextDeadline(late), late);
  EXPECT_EQ(pacer.NextDeadline(late + 1000), late + kHz / 60);
}

// A run of flips and idle wake-ups, one letter each: 'c' a flip that showed a new picture,
// 's' one that showed nothing new, 'k' that with a key byte queued, 't' that on the text
// screen; 'i' an idle wait ended by input, 'o' one that ran to its deadline. waits has a
// letter for each flip: 'R' the next retrace, 'I' an idle wait for input.
TEST(SdlPacer, AStillPictureWaitsForInputAndAnythingElseKeepsTheRate) {
  struct Case {
    const char* name;
    const char* run;
    const char* waits;
  };
  const Case cases[] = {
      {"spinning never idles", "cccccc", "RRRRRR"},
      {"the second still flip in a row idles", "cssss", "RRIII"},
      {"a change in between starts the count again", "sscss", "RIRRI"},
      {"a queued key keeps the rate", "sskks", "RIRRI"},
      {"the text screen keeps its blink timing", "sstts", "RIRRI"},
      {"input resumes the rate until still again", "ssiss", "RIRI"},
      {"a wait that ran out idles again at once", "ssoso", "RII"},
  };
  constexpr uint64_t kHz = 1000000000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramePacer pacer(kHz);
    uint64_t now = kHz;
    std::string waits;
    for (const char* p = c.run; *p; p++) {
      if (*p == 'i' || *p == 'o') {
        pacer.IdleEnded(now, *p == 'i');
        continue;
      }
      const FrameWait wait = pacer.AfterFlip(now, *p == 'c', *p == 'k', *p != 't');
      waits += wait.idle ? 'I' : 'R';
      now = wait.deadline;
    }
    EXPECT_EQ(waits, c.waits);
  }
}

TEST(SdlPacer, AnIdleWaitLastsSixRetracesAndTheRateRestartsWhenItEnds) {
  constexpr uint64_t kHz = 1000000000;
  FramePacer pacer(kHz);
  const uint64_t start = 3 * kHz;
  EXPECT_EQ(pacer.AfterFlip(start, false, false, true).deadline, start + kHz / 60);
  const FrameWait idle = pacer.AfterFlip(start + kHz / 60, false, false, true);
  ASSERT_TRUE(idle.idle);
  EXPECT_EQ(idle.deadline, start + kHz / 60 + kHz / 10);
  // A key 40 ms into the wait: its frame is paced from that moment, not from the old schedule.
  const uint64_t woken = start + kHz / 60 + 40000000;
  EXPECT_EQ(pacer.IdleEnded(woken, true), woken);
  const FrameWait next = pacer.AfterFlip(woken + 200000, true, false, true);
  EXPECT_FALSE(next.idle);
  EXPECT_EQ(next.deadline, woken + kHz / 60);
  // A key within a retrace of the flip before the wait: its frame starts at that retrace, so
  // that no frame takes less than one, and is paced from there.
  const uint64_t flip = next.deadline + kHz / 60;
  ASSERT_FALSE(pacer.AfterFlip(next.deadline, false, false, true).idle);
  ASSERT_TRUE(pacer.AfterFlip(flip, false, false, true).idle);
  EXPECT_EQ(pacer.IdleEnded(flip + 7000000, true), flip + kHz / 60);
  EXPECT_EQ(pacer.AfterFlip(flip + kHz / 60 + 100000, true, false, true).deadline, flip + 2 * (kHz / 60));
  // A synced present restarts the count too.
  pacer.AfterFlip(next.deadline, false, false, true);
  pacer.AfterSyncedFlip(next.deadline + kHz / 60);
  EXPECT_FALSE(pacer.AfterFlip(next.deadline + 2 * kHz / 60, false, false, true).idle);
}

// The headless machine with the window's own pacing on a virtual clock: each flip is
// compared with what was shown, as the window's presenter does, and the wait the pacer
// gives (a retrace, or an idle wait that no input ends) is how long the frame takes.
class PacedBackend : public HeadlessBackend {
 public:
  static constexpr uint64_t kHz = 1000000000;
  void WaitForRetrace() override {
    const uint64_t moving_before = moving_retraces;
    HeadlessBackend::WaitForRetrace();
    const uint8_t* page = PageMemory(machine.visible_page_offs);
    ChangedBoxes boxes;
    const bool changed = shown.TakeChanges(page, machine.palette, &boxes);
    if (!changed) unchanged_flips++;
    const FrameWait wait =
        pacer.AfterFlip(now, changed || moving_retraces != moving_before, KeyWaiting(), true);
    now = wait.deadline;
    if (wait.idle) {
      idle_waits++;
      pacer.IdleEnded(now, false);
    }
  }
  FramePacer pacer{kHz};
  ShownPage shown;
  uint64_t now = kHz;
  int idle_waits = 0, unchanged_flips = 0;
};

class SdlPacedEditor : public EditorTest {};

// One triangle, one-sided, with the info panel and the dots off: spun about X it shows its
// back for half the turn, a black page frame after frame while its angle moves on. That
// half must keep the 60 Hz of the rest; once the spin stops the picture may wait for input.
TEST_F(SdlPacedEditor, ASpinBehindAFaceTurnedAwayKeepsSixtyFramesASecond) {
  PacedBackend paced;
  InstallBackend(&paced);
  const int xyz[3][3] = {{-100, -80, 0}, {100, -80, 0}, {0, 100, 0}};
  NumOfDots = 3;
  for (int i = 0; i < 3; i++) {
    DotObject[i].ox = xyz[i][0] * 65536;
    DotObject[i].oy = xyz[i][1] * 65536;
    DotObject[i].oz = xyz[i][2] * 65536;
  }
  NumOfPolygons = 1;
  Polygon[0].NumOfVertices = 3;
  for (int i = 0; i < 3; i++) Polygon[0].vertex[i] = i;
  Polygon[0].color = 2;
  CalculationNeeded = 1;
  InfoPanelOn = DotsVisible = NumbersVisible = PolygonHighlighting = 0;
  for (int i = 0; i < 3; i++) RunEditor();  // the still triangle, shown: it waits for input
  ASSERT_EQ(paced.idle_waits, 1);

  paced.idle_waits = 0;
  paced.PushKeys("x");
  const uint64_t start = paced.now;
  int frames = 0;
  bool turned = false;
  while (frames < 2000 && !(turned && DotXAngle == 0)) {
    RunEditor();
    frames++;
    turned = turned || DotXAngle != 0;
  }
  ASSERT_EQ(DotXAngle, 0) << "the turn did not end";
  EXPECT_GT(paced.unchanged_flips, frames / 4) << "the back of the face never showed black";
  EXPECT_EQ(paced.idle_waits, 0);
  // Every frame of the turn at 1/60 s: the whole turn in frames / 60 seconds.
  EXPECT_EQ(paced.now - start, static_cast<uint64_t>(frames) * PacedBackend::kHz / 60);

  paced.PushKeys("X");
  for (int i = 0; i < 10; i++) RunEditor();
  EXPECT_GE(paced.idle_waits, 7) << "a still picture kept the full rate";
  InstallBackend(&backend);
}

TEST(SdlMotion, WindowPixelsBecomePagePixelsWithoutLosingTheRest) {
  struct Case {
    const char* name;
    int window_w, window_h;
    std::vector<int> steps;  // window pixels per poll
    int page_total;
  };
  const Case cases[] = {
      {"3x window, one pixel at a time", 960, 720, std::vector<int>(7, 1), 2},
      {"3x window, back and forth", 960, 720, {2, -2, 2, -2, 2}, 0},
      {"3x window, leftwards", 960, 720, {-1, -1, -1, -1}, -2},
      {"1x window", 320, 240, {5, -3}, 2},
      {"wide window: the height sets the scale", 1600, 480, {4, 4, 1}, 4},
      {"fractional scale 2.5", 800, 600, {1, 1, 1, 1, 1}, 2},
      // Rounding must not creep: a mouse moved away and back puts the cursor back.
      {"3x window, there and back", 960, 720, {1, -3, 2}, 0},
      {"2.5x window, there and back", 800, 600, {-1, 2, -1}, 0},
      {"odd window size, there and back", 1366, 768, {5, -7, 3, -1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MotionScaler scaler;
    int total_x = 0, total_y = 0;
    for (int step : c.steps) {
      int dx = 0, dy = 0;
      scaler.Scale(step, -step, PageScale(c.window_w, c.window_h), &dx, &dy);
      total_x += dx;
      total_y += dy;
    }
    EXPECT_EQ(total_x, c.page_total);
    // Moving up by a fraction already counts one pixel up: the cursor follows floor(position).
    int sum = 0;
    for (int step : c.steps) sum -= step;
    const PageRatio ratio = PageScale(c.window_w, c.window_h);
    EXPECT_LE(total_y * ratio.window, sum * ratio.page);
  }
}

TEST(SdlSpeaker, SquareWaveHasTheAskedFrequencyAndZeroIsSilence) {
  constexpr int kRate = 44100;
  struct Case {
    unsigned hz;
    int rising_edges;  // in one second of samples
  };
  const Case cases[] = {{440, 440}, {1000, 1000}, {19, 19}, {0, 0}, {30000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    std::vector<int16_t> samples(kRate);
    uint32_t phase = 0;
    // In two calls, so the phase must carry over.
    FillSquareWave(samples.data(), kRate / 3, c.hz, kRate, &phase);
    FillSquareWave(samples.data() + kRate / 3, kRate - kRate / 3, c.hz, kRate, &phase);
    int edges = 0;
    for (int i = 1; i < kRate; i++)
      if (samples[i - 1] < 0 && samples[i] > 0) edges++;
    EXPECT_NEAR(edges, c.rising_edges, 1);
    if (c.rising_edges == 0) {
      for (int16_t s : samples) ASSERT_EQ(s, 0);
    }
  }
}

}  // namespace
