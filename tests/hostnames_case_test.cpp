// A typed name finds a file that differs from it only in case, as on DOS, for every letter
// that code page 437 holds in both cases: the ends of the ASCII range, the accented Latin
// capitals up to Ü and the Greek ones.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/hostnames.h"
#include "tests/scratch_dir.h"

namespace {

TEST(HostNameCase, EveryLetterOfBothCasesIsFolded) {
  CurrentScratchDir scratch("kob-case");
  ASSERT_TRUE(scratch.entered());
  struct Case {
    const char* on_disk;  // UTF-8
    const char* typed;    // code page 437
  };
  const Case cases[] = {
      {"zebra.k10", "ZEBRA.K10"},
      {"ZOO.K10", "zoo.k10"},
      {"apple.k10", "APPLE.K10"},
      {"über.k10",
       "\x9A"
       "BER.K10"},
      {"ÜBEL.K10",
       "\x81"
       "bel.k10"},
      {"östen.k10",
       "\x99"
       "STEN.K10"},
      {"ÄRA.K10",
       "\x84"
       "ra.k10"},
      {"élan.k10",
       "\x90"
       "LAN.K10"},
      {"ñu.k10",
       "\xA5"
       "U.K10"},
      {"çá.k10",
       "\x80"
       "\xA0.K10"},
      {"σ.k10", "\xE4.K10"},
      {"Φ.k10", "\xED.K10"},
  };
  for (const Case& c : cases) WriteFileBytes(c.on_disk, {0});
  for (const Case& c : cases) EXPECT_EQ(HostFileName(c.typed), c.on_disk) << c.on_disk;
}

}  // namespace
