// The real kob in a real window under Xvfb: opening, closing, the keypad by NumLock,
// resizing, and what happens without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

const Rgb kBlack{0, 0, 0};

// An empty working directory has no kob.k10, so kob goes straight to the editor.
class KobWindow : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(KobWindow, OpensAsKobAtThreeTimesThePageAndClosesWithStatusZero) {
  WindowSession s(dir.path());
  ASSERT_TRUE(s.Started()) << s.Error();
  EXPECT_EQ(s.WindowName(), "KOB");
  int w = 0, h = 0;
  ASSERT_TRUE(s.WindowSize(&w, &h));
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 720);
  // The editor's first frame shows: something on the page is not black.
  EXPECT_TRUE(s.WaitFor([&] {
    const Image& im = s.LastImage();
    return std::any_of(im.rgb.begin(), im.rgb.end(), [](uint8_t v) { return v != 0; });
  })) << "the window never showed the editor";
  EXPECT_EQ(s.LastImage().width, 960);
  EXPECT_EQ(s.LastImage().height, 720);
  EXPECT_EQ(s.Close(), 0) << s.Output();
}

// The key bytes the program took from the n-th on.
std::vector<int> TakenSince(WindowSession& s, size_t n) {
  const std::vector<int>& taken = s.KeysTaken();
  return std::vector<int>(taken.begin() + static_cast<long>(std::min(n, taken.size())), taken.end());
}

TEST_F(KobWindow, KeypadGivesDigitsWithNumLockOn) {
  WindowSession s(dir.path());
  ASSERT_TRUE(s.Started()) << s.Error();
  s.SetNumLock(true);
  ASSERT_TRUE(s.NumLockOn());
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  const Image start = s.LastImage();

  s.KeypadKey(kKeypad8, 1);
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  EXPECT_EQ(TakenSince(s, 0), std::vector<int>{'8'});
  const Image moved = s.LastImage();
  EXPECT_FALSE(moved == start) << "keypad 8 did not move the dot";

  // The digits themselves undo and redo the same move: keypad 8 was exactly '8'.
  s.Keys("2");
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  EXPECT_TRUE(s.LastImage() == start) << "'2' did not undo keypad 8";
  s.Keys("8");
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  EXPECT_TRUE(s.LastImage() == moved) << "'8' differs from keypad 8";
  EXPECT_EQ(s.Close(), 0);
}

// A still picture is shown again only a few times a second, yet a key typed into it is
// taken at once, and two keys typed together are carried out in two successive frames.
TEST_F(KobWindow, AStillPictureIdlesYetTakesKeysAtOnce) {
  WindowSession s(dir.path());
  ASSERT_TRUE(s.Started()) << s.Error();
  s.SetNumLock(true);
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  const Image start = s.LastImage();

  const size_t before = s.Presents();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const size_t presents = s.Presents() - before;
  EXPECT_LE(presents, 30u) << "presents in 2 s of a still picture";
  EXPECT_GE(presents, 4u) << "the program stopped running its frames";

  // '8' moves the dot, '2' moves it back. The still picture's wait lasts a tenth of a
  // second: keys that had to wait it out would be taken 50 ms late on the median. The median
  // of eight keeps a busy machine's odd slow wake-up from failing the test.
  std::vector<std::chrono::steady_clock::duration> delays;
  for (const char* key : {"8", "2", "8", "2", "8", "2", "8", "2"}) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const size_t taken = s.KeysTaken().size();
    const std::chrono::steady_clock::time_point pressed = s.KeyNow(key);
    ASSERT_TRUE(s.WaitForTrace([&] { return s.KeysTaken().size() > taken; })) << s.TraceSummary();
    delays.push_back(std::chrono::steady_clock::now() - pressed);
    ASSERT_TRUE(s.Settle()) << s.TraceSummary();
    EXPECT_EQ(s.LastImage() == start, *key == '2') << "after key " << key;
  }
  std::sort(delays.begin(), delays.end());
  EXPECT_LT(delays[delays.size() / 2], std::chrono::milliseconds(20)) << "keys taken late";

  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const size_t taken = s.KeysTaken().size();
  s.Run({"xdotool", "key", "--delay", "0", "8", "2"});
  ASSERT_TRUE(s.WaitForTrace([&] { return s.KeysTaken().size() >= taken + 2; })) << s.TraceSummary();
  EXPECT_EQ(TakenSince(s, taken), (std::vector<int>{'8', '2'}));
  EXPECT_EQ(s.PresentsBeforeKey(taken + 1), s.PresentsBeforeKey(taken) + 1) << "not in successive frames";
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  EXPECT_TRUE(s.LastImage() == start);
  EXPECT_EQ(s.Close(), 0);
}

TEST_F(KobWindow, HeldKeyRepeats) {
  WindowSession s(dir.path());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  const Image start = s.LastImage();
  // Held past the first repeat (about 660 ms here), '8' reaches the program more than once,
  // so one '2' no longer brings the dot back. The '2' comes after every repeat.
  s.Run({"xdotool", "keydown", "8", "sleep", "1.2", "keyup", "8"});
  s.Keys("2");
  ASSERT_TRUE(s.WaitForTrace([&] { return !s.KeysTaken().empty() && s.KeysTaken().back() == '2'; }))
      << s.TraceSummary();
  const std::vector<int> taken = s.KeysTaken();
  EXPECT_GE(std::count(taken.begin(), taken.end(), '8'), 2) << s.TraceSummary();
  EXPECT_EQ(std::count(taken.begin(), taken.end(), '8') + 1, static_cast<long>(taken.size()))
      << s.TraceSummary();
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  EXPECT_FALSE(s.LastImage() == start);
  EXPECT_EQ(s.Close(), 0);
}

TEST_F(KobWindow, KeypadGivesTwoByteCodesWithNumLockOff) {
  Image dialog;
  {
    // The editor's own scaling dialog, opened by 'S', for comparison.
    WindowSession s(dir.path());
    ASSERT_TRUE(s.Started()) << s.Error();
    s.Keys("S");
    ASSERT_TRUE(s.Settle()) << s.TraceSummary();
    dialog = s.LastImage();
    EXPECT_EQ(s.Close(), 0) << "closing from the scaling dialog";
  }
  WindowSession s(dir.path());
  ASSERT_TRUE(s.Started()) << s.Error();
  s.SetNumLock(false);
  ASSERT_FALSE(s.NumLockOn());
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  const Image start = s.LastImage();

  // Up (0, 0x48) is no command: once the program has taken both bytes, the picture stays.
  s.KeypadKey(kKeypad8, 2);
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  EXPECT_EQ(TakenSince(s, 0), (std::vector<int>{0, 0x48}));
  EXPECT_TRUE(s.LastImage() == start) << "keypad 8 with NumLock off changed the picture";

  // Delete (0, 0x53) is taken as 'S' in the frame after the 0.
  s.KeypadKey(kKeypadPeriod, 2);
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  EXPECT_EQ(TakenSince(s, 2), (std::vector<int>{0, 0x53}));
  // The text cursor blinks, so look until both pictures are in the same phase.
  EXPECT_TRUE(s.WaitFor([&] { return s.LastImage() == dialog; }, 2000))
      << "keypad . with NumLock off did not open the scaling dialog";
  EXPECT_EQ(s.Close(), 0) << "closing from the scaling dialog";
}

TEST_F(KobWindow, TextScreenCursorBlinksWhileTheProgramWaitsForAKey) {
  WindowSession s(dir.path());
  ASSERT_TRUE(s.Started()) << s.Error();
  s.Keys("?");  // the help screen waits for a key
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  Image first = s.LastImage();
  // Every key is taken: only the cursor can change the picture now.
  ASSERT_TRUE(s.WaitFor([&] { return !(s.LastImage() == first); }, 3000)) << "the picture never changed";
  // Only the underline of one cell changed: 9x16 cells shown at 960x720 are 12 x 28.8
  // window pixels, and the underline covers two of the sixteen scan lines.
  const Image& second = s.LastImage();
  int left = second.width, right = -1, top = second.height, bottom = -1;
  for (int y = 0; y < second.height; y++)
    for (int x = 0; x < second.width; x++)
      if (!(first.At(x, y) == second.At(x, y))) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_LE(right - left + 1, 12);
  EXPECT_LE(bottom - top + 1, 5);
  EXPECT_EQ(s.Close(), 0) << "closing from the text screen";
}

TEST_F(KobWindow, ResizedWindowKeepsTheAspectBetweenBlackBars) {
  WindowSession s(dir.path());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  // The editor frames the page: its outer columns are lit.
  const Rgb frame = s.PagePixel(0, 120);
  ASSERT_NE(frame, kBlack) << "expected the page's frame at its left column";
  ASSERT_EQ(s.PagePixel(319, 120), frame);
  // ... and a line closes the info panel at row 34.
  ASSERT_EQ(s.PagePixel(160, 34), frame);
  ASSERT_NE(s.PagePixel(160, 35), frame);

  s.Resize(1000, 720);
  EXPECT_TRUE(s.WaitFor([&] {
    return s.LastImage().width == 1000 && s.PagePixel(0, 120) == frame && s.PagePixel(319, 120) == frame &&
           s.WindowPixel(19, 120 * 3) == kBlack && s.WindowPixel(980, 120 * 3) == kBlack &&
           s.WindowPixel(20, 120 * 3) == frame;
  })) << "left bar "
      << ToString(s.WindowPixel(19, 360)) << ", page edge " << ToString(s.WindowPixel(20, 360));

  // 800x800 holds the page at 2.5 times, 800x600, with 100 rows of bar above and below.
  s.Resize(800, 800);
  EXPECT_TRUE(s.WaitFor([&] {
    return s.LastImage().height == 800 && s.PagePixel(0, 120) == frame && s.PagePixel(319, 120) == frame &&
           s.PagePixel(160, 34) == frame && s.PagePixel(160, 35) != frame &&
           s.WindowPixel(400, 99) == kBlack && s.WindowPixel(400, 700) == kBlack;
  })) << "bars above and below: "
      << s.LastImage().width << "x" << s.LastImage().height << " page " << ToString(s.PagePixel(0, 120))
      << " above " << ToString(s.WindowPixel(400, 99));
  EXPECT_EQ(s.Close(), 0);
}

// What one renderer shows: the editor at the default size and in a window of a scale that
// is no whole number, then the help screen there in both phases of the cursor.
struct RendererPictures {
  Image editor, editor_resized, help[2];
};

RendererPictures PicturesWithRenderer(const std::string& dir, const char* driver) {
  setenv("SDL_RENDER_DRIVER", driver, 1);
  WindowSession s(dir);
  unsetenv("SDL_RENDER_DRIVER");
  RendererPictures p;
  EXPECT_TRUE(s.Started()) << s.Error();
  if (!s.Started()) return p;
  EXPECT_TRUE(s.Settle()) << s.TraceSummary();
  p.editor = s.LastImage();
  // 1000x700 holds the page at 2.917 times, 933x700 between bars of 33 or 34 columns: the
  // picture is drawn anew once the page's frame stands right of the left bar.
  const Rgb frame = s.PagePixel(0, 120);
  s.Resize(1000, 700);
  EXPECT_TRUE(s.WaitFor([&] {
    return s.LastImage().width == 1000 && s.LastImage().height == 700 && s.WindowPixel(32, 350) == kBlack &&
           s.WindowPixel(35, 350) == frame && s.WindowPixel(964, 350) == frame &&
           s.WindowPixel(967, 350) == kBlack;
  })) << "the page at 1000x700: "
      << ToString(s.WindowPixel(35, 350));
  p.editor_resized = s.LastImage();
  s.Keys("?");
  EXPECT_TRUE(s.Settle()) << s.TraceSummary();
  p.help[0] = s.LastImage();
  EXPECT_TRUE(s.WaitFor([&] { return !(s.LastImage() == p.help[0]); }, 3000)) << "the cursor never blinked";
  p.help[1] = s.LastImage();
  EXPECT_EQ(s.Close(), 0) << s.Output();
  return p;
}

size_t PixelsDiffering(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height) return a.rgb.size() / 3 + b.rgb.size() / 3;
  size_t n = 0;
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++) n += !(a.At(x, y) == b.At(x, y));
  return n;
}

// Pixels of a whose colour b has neither there nor at one of the eight around it: where
// the scale is no whole number, two nearest-neighbour scalers may round a block's edge to
// neighbouring pixels, but nothing may move further or take a colour from elsewhere.
size_t PixelsOffByMoreThanOne(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height) return a.rgb.size() / 3 + b.rgb.size() / 3;
  size_t n = 0;
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++) {
      const Rgb c = a.At(x, y);
      bool near = false;
      for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, b.height - 1); ny++)
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, b.width - 1); nx++)
          near = near || b.At(nx, ny) == c;
      n += !near;
    }
  return n;
}

// Without a GPU kob draws with SDL's software renderer; it must show what the GL renderer
// shows: exactly at a whole scale, and with the same bars, blocks and text otherwise.
TEST_F(KobWindow, SoftwareRendererShowsWhatTheGlRendererShows) {
  const RendererPictures gl = PicturesWithRenderer(dir.path(), "opengl");
  const RendererPictures sw = PicturesWithRenderer(dir.path(), "software");
  EXPECT_EQ(PixelsDiffering(sw.editor, gl.editor), 0u) << "editor at 960x720";
  EXPECT_EQ(PixelsOffByMoreThanOne(sw.editor_resized, gl.editor_resized), 0u) << "editor at 1000x700";
  EXPECT_EQ(PixelsOffByMoreThanOne(gl.editor_resized, sw.editor_resized), 0u) << "editor at 1000x700";
  // The help screen in the same phase of the cursor: the pair closest to each other.
  size_t help = SIZE_MAX;
  for (const Image& a : sw.help)
    for (const Image& b : gl.help)
      help = std::min(help, PixelsOffByMoreThanOne(a, b) + PixelsOffByMoreThanOne(b, a));
  EXPECT_EQ(help, 0u) << "help screen at 1000x700";
}

TEST_F(KobWindow, WithoutADisplaySaysSoInOneLineAndFails) {
  std::string err;
  const int status = RunWithoutDisplay(KOB_BINARY, dir.path(), &err);
  EXPECT_NE(status, 0);
  EXPECT_NE(status, -1) << "kob did not end without a display";
  EXPECT_NE(err.find("cannot open its window"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
