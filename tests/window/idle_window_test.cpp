// The idle wait in a real window: a spin whose picture stays the same, behind a face turned
// away, keeps the 60 Hz of the presents all through the turn.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// One triangle, one-sided: dots (-100,-80,0), (100,-80,0), (0,100,0), polygon 0 1 2 in ramp 2.
const std::vector<uint8_t> kBigTriangle = {0x03, 0x00, 0x9C, 0xFF, 0xB0, 0xFF, 0x00, 0x00, 0x64, 0x00, 0xB0,
                                           0xFF, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x01, 0x00,
                                           0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x02, 0x00};

TEST(IdleWindow, ASpinShowingTheSameBlackPictureKeepsSixtyPresentsASecond) {
  TempDir dir;
  std::ofstream(dir.path() + "/tri.k10", std::ios::binary)
      .write(reinterpret_cast<const char*>(kBigTriangle.data()),
             static_cast<std::streamsize>(kBigTriangle.size()));
  const std::string script = dir.path() + "/kob-tri";
  std::ofstream(script) << "#!/bin/sh\nexec '" << KOB_BINARY << "' tri.k10\n";
  chmod(script.c_str(), 0755);

  WindowSession s(dir.path(), script);
  ASSERT_TRUE(s.Started()) << s.Error();
  s.Keys("onnnnnn");  // options: no panel, no dots, no numbers, no highlighting, fine, no mouse
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  const size_t before = s.Presents();
  // A whole turn about X is 180 frames: 3 s at 60 Hz; half of it shows only black.
  constexpr size_t kTurnFrames = 180;
  const auto pressed = s.KeyNow("x");
  ASSERT_TRUE(s.WaitForTrace([&] { return s.Presents() >= before + kTurnFrames; }, 20000))
      << s.TraceSummary();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
  // Slowed by idle waits the turn takes over 11 s; at the full rate 3 s and some slack for a busy host.
  EXPECT_LT(seconds, 5.0) << "presents of the turn came at " << kTurnFrames / seconds << " a second";
  EXPECT_EQ(s.Close(), 0);
}

}  // namespace
