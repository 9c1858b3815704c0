/*
 * Drives the headless backend through the DOS-style calls above it and checks virtual time,
 * retrace counts, presenting, the speaker, refused command lines and the key script. The fixture
 * installs its own backend object and then resets the global machine, and the tests read their
 * results from those two. TearDown uninstalls the backend before the fixture's object is
 * destroyed, so the global pointer does not outlive it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/dos/conio.h"
#include "platform/dos/dos.h"
#include "platform/dos/speaker.h"
#include "platform/dos/xlib.h"
#include "platform/headless/headless.h"
#include "platform/machine/machine.h"

namespace {

class PlatformBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallBackend(&backend);
    ResetMachine();
  }
  void TearDown() override { InstallBackend(nullptr); }
  HeadlessBackend backend;
};

TEST_F(PlatformBackend, RetracesKeepExactSixtiethsOfASecond) {
  x_set_mode(1, 320);
  x_set_doublebuffer(240);
  for (int i = 0; i < 59; i++) x_page_flip(0, 0);
  // 59 retraces are 59 * 1000 / 60 = 983.3 ms, cut to 983. Adding a rounded 16 or 17 ms per
  // retrace would give 960 or 1020 after the sixtieth, not 1000.
  EXPECT_EQ(backend.virtual_ms, 983u);
  x_page_flip(0, 0);
  EXPECT_EQ(backend.virtual_ms, 1000u);
  for (int i = 0; i < 600; i++) x_page_flip(0, 0);
  EXPECT_EQ(backend.virtual_ms, 11000u);
  EXPECT_EQ(backend.retraces, 660u);
}

// The intro's loop: flip, then look for a key. With the script used up it must end.
TEST_F(PlatformBackend, PollingForAKeyThatNeverComesFailsInsteadOfHanging) {
  backend.idle_retrace_limit = 100;
  x_set_mode(1, 320);
  x_set_doublebuffer(240);
  backend.PushKeys("k");
  for (int i = 0; i < 150; i++) x_page_flip(0, 0);  // a waiting key: these frames are not idle
  EXPECT_EQ(getch(), 'k');
  bool stopped = false;
  try {
    for (int frame = 0; frame < 1000; frame++) {
      x_page_flip(0, 0);
      if (kbhit()) getch();
    }
  } catch (const ScriptExhausted& e) {
    stopped = true;
    EXPECT_NE(std::string(e.what()).find("no more keys"), std::string::npos);
  }
  EXPECT_TRUE(stopped);
  // The 101st idle retrace is the one that throws, and it is counted too. The 150 with a key
  // waiting use up none of the limit.
  EXPECT_EQ(backend.retraces, 150u + 101u);
}

TEST_F(PlatformBackend, OnlyAChangedPictureIsPresented) {
  backend.WaitForRetrace();  // the reset picture
  const auto presented = backend.presents;
  backend.WaitForRetrace();
  EXPECT_EQ(backend.presents, presented);
  x_set_mode(1, 320);
  backend.WaitForRetrace();
  // Setting the mode marks the picture changed; presenting it clears the mark.
  EXPECT_EQ(backend.presents, presented + 1);
  EXPECT_FALSE(machine.picture_changed);
}

TEST_F(PlatformBackend, SpeakerIgnoresToneOf18HzAndBelowAndDelayOnlyCountsTime) {
  struct Case {
    unsigned hz, heard;
  };
  const Case cases[] = {{7, 0}, {18, 0}, {19, 19}, {440, 440}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hz);
    nosound();
    sound(c.hz);
    EXPECT_EQ(backend.speaker_hz, c.heard);
    EXPECT_EQ(machine.speaker_hz, c.heard);
  }
  nosound();
  EXPECT_EQ(backend.speaker_hz, 0u);
  delay(1000);
  // The clock reads exactly 1000, so the sound calls before the delay took no virtual time.
  EXPECT_EQ(backend.virtual_ms, 1000u);
}

TEST_F(PlatformBackend, CommandLinesOtherThanTheTwoKnownAreRefused) {
  const char* refused[] = {"",
                           "dir",
                           "dir *.k10",
                           "DIR *.K10 /W/P",
                           "dir *.k10 /w/p ",
                           "command.com /c del *.*",
                           "COMMAND.COM",
                           "sh -c true",
                           "dir *.k10 /w/p; rm -rf ."};
  for (const char* command : refused) {
    SCOPED_TRACE(command);
    EXPECT_EQ(dos_system(command), -1);
  }
  EXPECT_EQ(dos_system(nullptr), -1);
}

TEST_F(PlatformBackend, UninstallingFallsBackToAnEmptyHeadlessScript) {
  backend.PushKeys("x");
  InstallBackend(nullptr);
  // The fallback is another object: the x pushed into the fixture's script must not show up in it.
  CurrentBackend().Poll();
  EXPECT_FALSE(KeyWaiting());
  EXPECT_THROW(CurrentBackend().WaitForKey(), ScriptExhausted);
  InstallBackend(&backend);
  EXPECT_EQ(&CurrentBackend(), &backend);
}

}  // namespace
