#include "app/intro.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/conio.h"
#include "platform/dos/xlib.h"
#include "platform/machine/backend.h"
#include "platform/machine/machine.h"
#include "state/state.h"
#include "tests/erased_dot_files.h"
#include "tests/temp_root.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// A headless backend whose key arrives only after a number of frames have been shown.
class LateKeyBackend : public HeadlessBackend {
 public:
  explicit LateKeyBackend(int frames) : frames_left(frames) {}
  void WaitForRetrace() override {
    HeadlessBackend::WaitForRetrace();
    if (--frames_left == 0) PushKey('k');
  }
  int frames_left;
};

int CountPixels(unsigned page, int y0, int y1, int colour) {
  int count = 0;
  const uint8_t* mem = PageMemory(page);
  for (int i = y0 * kPageWidth; i < y1 * kPageWidth; i++) count += mem[i] == colour;
  return count;
}

}  // namespace

// Each test runs in an empty directory of its own, as the intro reads kob.k10 from the
// current directory.
class IntroSequence : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    old_dir = fs::current_path();
    std::string name = TempPattern("kob-intro");
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir = name;
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(old_dir);
    fs::remove_all(dir);
    EditorTest::TearDown();
  }
  void CopySample() { fs::copy_file(fs::path(KOB_SOURCE_DIR) / "objects" / "kob.k10", dir / "kob.k10"); }
  void WriteIntroFile(const std::vector<int16_t>& values) {
    FILE* file = std::fopen("kob.k10", "wb");
    for (int16_t v : values) {
      const unsigned char bytes[2] = {static_cast<unsigned char>(v & 0xFF),
                                      static_cast<unsigned char>((v >> 8) & 0xFF)};
      std::fwrite(bytes, 1, 2, file);
    }
    std::fclose(file);
  }
  bool TitleShown(unsigned page) {
    return PageShowsText(page, 96, 56, 11, "Polygon Workshop") &&
           PageShowsText(page, 128, 64, 11, "presents") && PageShowsText(page, 124, 192, 11, "KOB v1.1") &&
           PageShowsText(page, 40, 200, 11, "Edit, spin and shade 3D shapes");
  }

  fs::path old_dir, dir;
};

TEST_F(IntroSequence, IsSkippedWithoutItsFile) {
  backend.PushKeys("k");
  Intro();
  EXPECT_EQ(backend.retraces, 0u);
  EXPECT_TRUE(kbhit()) << "no key consumed";
  EXPECT_EQ(NumOfDots, 1);
  EXPECT_EQ(XRotation, 0);
  EXPECT_EQ(CountPixels(VisiblePageOffs, 0, kPageHeight, 0), kPageSize);
}

// Skipped at once for a file the reader refuses and for anything but a regular file: a FIFO
// without a writer would otherwise hold up the start for ever.
TEST_F(IntroSequence, IsSkippedForAFileTheReaderRefusesOrNoRegularFile) {
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"no dots",
       [&] {
         WriteIntroFile({0, 0});
       }},
      {"ends too early",
       [&] {
         WriteIntroFile({3, 0, 0, 0, 10});
       }},
      {"a FIFO", [] { ASSERT_EQ(mkfifo("kob.k10", 0644), 0); }},
      {"a directory", [] { fs::create_directory("kob.k10"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("kob.k10");
    c.make();
    backend.PushKeys("k");
    alarm(10);  // a start held up by the FIFO ends the test instead of hanging it
    Intro();
    alarm(0);
    EXPECT_EQ(backend.retraces, 0u);
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(NumOfDots, 1);
    getch();
  }
}

// A file as the original writes it after erasing dots is shown with the polygons on its dots.
TEST_F(IntroSequence, ShowsAFileWithPolygonsOnErasedDotsWithoutThem) {
  for (const ErasedDotFile& file : ErasedDotFiles()) {
    SCOPED_TRACE(file.name);
    NewObject();
    WriteIntroFile(file.values);
    backend.retraces = 0;
    backend.PushKeys("k");
    Intro();
    EXPECT_EQ(backend.retraces, 1u);
    EXPECT_TRUE(TitleShown(VisiblePageOffs));
    EXPECT_EQ(DifferenceFromKept(file), "");
  }
}

TEST_F(IntroSequence, AWaitingKeyStillLetsOneFrameShow) {
  CopySample();
  CalculationNeeded = 0;
  backend.PushKeys("k");
  Intro();
  EXPECT_EQ(backend.retraces, 1u);
  EXPECT_FALSE(kbhit()) << "the key that ends the intro is consumed";
  EXPECT_TRUE(TitleShown(VisiblePageOffs));
  // The letters spin behind the text, shaded in their ramps (K red, O orange, B blue).
  EXPECT_GT(CountPixels(VisiblePageOffs, 35, 240, 32), 50);
  EXPECT_GT(CountPixels(VisiblePageOffs, 35, 240, 13 * 16), 50);
  EXPECT_GT(CountPixels(VisiblePageOffs, 35, 240, 12 * 16), 50);
  EXPECT_EQ(NumOfDots, 104);
  EXPECT_EQ(DotObject[0].color, 11);
  EXPECT_EQ(CalculationNeeded, 0);
}

TEST_F(IntroSequence, SpinsAboutXAndYUntilAKey) {
  CopySample();
  LateKeyBackend late(10);
  InstallBackend(&late);
  Intro();
  InstallBackend(&backend);
  EXPECT_EQ(late.retraces, 10u);
  EXPECT_EQ(DotXAngle, 40);
  EXPECT_EQ(DotYAngle, 40);
  EXPECT_EQ(DotZAngle, 0);
  EXPECT_EQ(ZRotation, 0);
  EXPECT_TRUE(TitleShown(VisiblePageOffs));
}

TEST_F(IntroSequence, PanelIsDrawnEvenWhenSwitchedOff) {
  CopySample();
  InfoPanelOn = 0;
  backend.PushKeys("k");
  Intro();
  EXPECT_GT(CountPixels(VisiblePageOffs, 0, 35, 15), 100);
}

TEST_F(IntroSequence, ObjectWithoutPolygonsShowsOnlyTheText) {
  WriteIntroFile({3, 10, 0, 0, 0, 10, 0, 0, 0, 10, 0});
  backend.PushKeys("k");
  Intro();
  EXPECT_TRUE(TitleShown(VisiblePageOffs));
  // Inside the panel's frame, below its band, only black and the text's colour.
  const uint8_t* mem = PageMemory(VisiblePageOffs);
  for (int y = 35; y < 239; y++)
    for (int x = 1; x < 319; x++) {
      const int c = mem[y * kPageWidth + x];
      ASSERT_TRUE(c == 0 || c == 11) << x << "," << y << " holds " << c;
    }
}

TEST_F(IntroSequence, F5EndsTheIntroAndOpensTheHelpInTheFirstFrame) {
  CopySample();
  backend.PushKey(0);
  backend.PushKey(0x3F);   // F5's scan code, the same byte as '?'
  backend.PushKeys("ab");  // the help screen's two waits
  Intro();
  EXPECT_EQ(backend.retraces, 1u);
  NewObject();
  ViewMode = 2;
  Frames(1);
  EXPECT_FALSE(kbhit());
  EXPECT_EQ(TextRow(24), " Hit a key to return to editor");
  EXPECT_EQ(NumOfDots, 1);
  EXPECT_EQ(NumOfPolygons, 0);
}
