// The SDL backend on SDL's dummy video driver: real SDL events in, the real renderer's
// pixels out, without a display.
#include "platform/sdl/sdl_backend.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/mouse.h"
#include "platform/dos/xlib.h"
#include "platform/host/signals.h"
#include "platform/machine/backend.h"
#include "platform/machine/machine.h"

namespace {

class SdlBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);  // never a visible window from the unit tests
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ResetMachine();
    std::string error;
    ASSERT_TRUE(backend.Open(&error)) << error;
    InstallBackend(&backend);
    x_set_mode(1, 320);
    x_set_doublebuffer(240);
  }
  void TearDown() override {
    InstallBackend(nullptr);
    backend.Close();
  }

  static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  static void PushKey(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod, const char* text = nullptr) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym = {scancode, sym, mod, 0};
    Push(e);
    if (text) {
      SDL_Event t{};
      t.type = SDL_TEXTINPUT;
      std::strncpy(t.text.text, text, sizeof t.text.text - 1);
      Push(t);
    }
  }
  // What the window system sends after a resize; the next frame repaints the window.
  static void PushResized() {
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    Push(resized);
  }
  static void PushButton(Uint32 type, Uint8 button) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    Push(e);
  }
  static std::vector<uint8_t> TakeKeys() {
    std::vector<uint8_t> bytes;
    while (KeyWaiting()) bytes.push_back(PopKeyByte());
    return bytes;
  }
  // The whole window's pixels as the renderer drew them (ARGB), bars included.
  std::vector<uint32_t> WindowPixels(int* w, int* h) {
    SDL_RenderSetLogicalSize(backend.Renderer(), 0, 0);  // reads cover the viewport only
    SDL_GetRendererOutputSize(backend.Renderer(), w, h);
    std::vector<uint32_t> px(static_cast<size_t>(*w) * *h);
    EXPECT_EQ(SDL_RenderReadPixels(backend.Renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), *w * 4),
              0)
        << SDL_GetError();
    return px;
  }

  SdlBackend backend;
};

TEST_F(SdlBackendTest, WindowIsKobAtThreeTimesThePage) {
  SDL_Window* w = backend.Window();
  EXPECT_STREQ(SDL_GetWindowTitle(w), "KOB");
  int width = 0, height = 0;
  SDL_GetWindowSize(w, &width, &height);
  EXPECT_EQ(width, 960);
  EXPECT_EQ(height, 720);
  EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_RESIZABLE);
  EXPECT_FALSE(machine.mouse_present) << "the dummy driver has no pointer";
}

TEST_F(SdlBackendTest, KeyEventsReachTheKeyQueueOnceEach) {
  PushKey(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, "8");  // digit and its text: one byte
  PushKey(SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_NONE);      // NumLock off: Down
  PushKey(SDL_SCANCODE_A, SDLK_a, KMOD_NONE, "a");
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);  // the window's hot key
  backend.Poll();
  EXPECT_EQ(TakeKeys(), (std::vector<uint8_t>{'8', 0, 0x50, 'a'}));
}

TEST_F(SdlBackendTest, AltEnterTogglesDesktopFullscreenAndBackToTheWindowSize) {
  SDL_SetWindowSize(backend.Window(), 800, 600);
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
  backend.Poll();
  EXPECT_EQ(SDL_GetWindowFlags(backend.Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP,
            SDL_WINDOW_FULLSCREEN_DESKTOP);
  PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT);
  backend.Poll();
  EXPECT_EQ(SDL_GetWindowFlags(backend.Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  int w = 0, h = 0;
  SDL_GetWindowSize(backend.Window(), &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_FALSE(KeyWaiting()) << "the hot key reached the program";
}

TEST_F(SdlBackendTest, ClickWithinOnePollIsSeenByTheNextButtonRead) {
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
  PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
  int buttons = -1;
  mouse_int33(3, &buttons, nullptr, nullptr);
  EXPECT_EQ(buttons, 3) << "left clicked and released, right held";
  mouse_int33(3, &buttons, nullptr, nullptr);
  EXPECT_EQ(buttons, 2) << "the left click counts once";
}

TEST_F(SdlBackendTest, PageIsScaledWithItsAspectKeptBetweenBlackBars) {
  const unsigned char red[3] = {63, 0, 0};
  x_put_pal_raw(red, 1, 9);
  x_put_pix(0, 0, VisiblePageOffs, 9);
  x_put_pix(319, 239, VisiblePageOffs, 9);
  x_put_pix(5, 5, HiddenPageOffs, 9);  // the hidden page is never shown
  struct Case {
    const char* name;
    int w, h;
    int left, top, scale;  // where the page lands in the window
  };
  const Case cases[] = {
      {"default window", 960, 720, 0, 0, 3},
      {"wider: bars left and right", 1000, 720, 20, 0, 3},
      {"taller: bars above and below", 640, 600, 0, 60, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SDL_SetWindowSize(backend.Window(), c.w, c.h);
    PushResized();
    backend.WaitForRetrace();  // a resize repaints even an unchanged picture
    int w = 0, h = 0;
    const std::vector<uint32_t> px = WindowPixels(&w, &h);
    ASSERT_EQ(w, c.w);
    ASSERT_EQ(h, c.h);
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * w + x] & 0xFFFFFF; };
    const int s = c.scale;
    EXPECT_EQ(at(c.left, c.top), 0xFF0000u);
    EXPECT_EQ(at(c.left + s - 1, c.top + s - 1), 0xFF0000u) << "nearest-neighbour: a whole block";
    EXPECT_EQ(at(c.left + s, c.top), 0u);
    EXPECT_EQ(at(c.left + 319 * s + s / 2, c.top + 239 * s + s / 2), 0xFF0000u);
    EXPECT_EQ(at(c.left + 5 * s, c.top + 5 * s), 0u);
    EXPECT_EQ(at(std::max(c.left - 1, 0), h / 2), 0u);
    EXPECT_EQ(at(w / 2, std::max(c.top - 1, 0)), 0u);
  }
}

TEST_F(SdlBackendTest, StillPictureIsNotSentToTheWindowAgain) {
  EXPECT_TRUE(backend.Present());
  // The editor flips every frame; the same picture again costs no present.
  x_page_flip(0, 0);
  x_page_flip(0, 0);
  EXPECT_FALSE(backend.Present());
  x_put_pix(100, 100, VisiblePageOffs, 15);
  EXPECT_TRUE(backend.Present()) << "a changed pixel";
  const unsigned char grey[3] = {20, 20, 20};
  x_put_pal_raw(grey, 1, 0);
  EXPECT_TRUE(backend.Present()) << "a changed colour";
  x_text_mode();
  EXPECT_TRUE(backend.Present()) << "the text screen";
}

TEST_F(SdlBackendTest, ChangedRowsAreRedrawnAndTheRestOfThePictureKept) {
  const unsigned char colours[6] = {63, 0, 0, 0, 63, 0};  // 9 red, 10 green
  x_put_pal_raw(colours, 2, 9);
  x_put_pix(0, 0, VisiblePageOffs, 9);
  x_put_pix(319, 239, VisiblePageOffs, 9);
  ASSERT_TRUE(backend.Present());
  auto page_pixel = [&](int x, int y) {
    int w = 0, h = 0;
    const std::vector<uint32_t> px = WindowPixels(&w, &h);
    return px[static_cast<size_t>(y * 3 + 1) * w + x * 3 + 1] & 0xFFFFFF;
  };
  x_put_pix(100, 120, VisiblePageOffs, 10);  // one row in the middle
  ASSERT_TRUE(backend.Present());
  EXPECT_EQ(page_pixel(100, 120), 0x00FF00u);
  EXPECT_EQ(page_pixel(0, 0), 0xFF0000u) << "a row above the change";
  EXPECT_EQ(page_pixel(319, 239), 0xFF0000u) << "a row below the change";
  const unsigned char blue[3] = {0, 0, 63};
  x_put_pal_raw(blue, 1, 9);  // rows that did not change
  ASSERT_TRUE(backend.Present());
  EXPECT_EQ(page_pixel(0, 0), 0x0000FFu);
  EXPECT_EQ(page_pixel(319, 239), 0x0000FFu);
  x_put_pix(50, 60, HiddenPageOffs, 10);
  x_page_flip(0, 0);  // the other page, mostly black
  EXPECT_EQ(page_pixel(50, 60), 0x00FF00u);
  EXPECT_EQ(page_pixel(0, 0), 0u);
  EXPECT_EQ(page_pixel(100, 120), 0u);
}

// Frames written straight into the window's surface must show what the renderer shows, at
// every window size, whole scales or not, with and without bars. A frame that changes a few
// rows leaves the rest of the window alone on the surface, where the renderer clears and
// redraws it all.
TEST_F(SdlBackendTest, SurfaceFramesShowTheRenderersPictureAtEveryWindowSize) {
  uint8_t colours[768];
  for (int i = 0; i < 768; i++) colours[i] = static_cast<uint8_t>((i * 37) & 63);
  x_put_pal_raw(colours, 256, 0);
  uint8_t* page = PageMemory(VisiblePageOffs);
  auto paint = [&](int salt, int first_row, int rows) {
    for (int y = first_row; y < first_row + rows; y++)
      for (int x = 0; x < kPageWidth; x++)
        page[y * kPageWidth + x] = static_cast<uint8_t>(x * 7 + y * 13 + salt);
    machine.picture_changed = true;
  };
  struct Case {
    const char* name;
    int w, h;
    bool on_surface;
  };
  const Case cases[] = {
      {"default window, scale 3", 960, 720, true},
      {"fullscreen 1280x1024: scale 4, bars above and below", 1280, 1024, true},
      {"scale 4, bars left and right", 1600, 960, true},
      {"scale 1", 320, 240, true},
      {"one column more than scale 3", 961, 720, true},
      {"scale 10", 3200, 2400, true},
      {"a fraction: scale 3.125", 1000, 750, true},
      {"scale 3, 20-pixel bars left and right", 1000, 720, true},
      {"a fraction with bars above and below: scale 3.125", 1000, 800, true},
      {"full screen on 1920x1080: scale 4.5, bars left and right", 1920, 1080, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SDL_SetWindowSize(backend.Window(), c.w, c.h);
    int w = 0, h = 0;
    auto frame = [&](bool surface, bool repaint) {
      backend.AllowSurfacePresent(surface);
      if (repaint) PushResized();
      backend.WaitForRetrace();
      return WindowPixels(&w, &h);
    };
    // A few pixels in rows far apart, and a run of six that starts off any multiple of four.
    auto dab = [&](uint8_t colour) {
      page[30 * kPageWidth + 41] = page[30 * kPageWidth + 43] = page[200 * kPageWidth + 7] = colour;
      for (int x = 5; x < 11; x++) page[120 * kPageWidth + x] = static_cast<uint8_t>(colour - x);
      machine.picture_changed = true;
    };
    paint(0, 0, kPageHeight);
    const std::vector<uint32_t> whole = frame(false, true);
    paint(99, 100, 11);
    const std::vector<uint32_t> changed = frame(false, false);
    dab(250);
    const std::vector<uint32_t> dabbed = frame(false, false);
    paint(0, 0, kPageHeight);
    EXPECT_TRUE(frame(true, true) == whole) << "a repainted frame";
    paint(99, 100, 11);
    EXPECT_TRUE(frame(true, false) == changed) << "a frame of changed rows on the last one";
    dab(250);
    EXPECT_TRUE(frame(true, false) == dabbed) << "a frame of a few changed pixels on the last one";
    // A mark in the window far from the change shows whether the window was redrawn.
    SDL_Surface* surface = SDL_GetWindowSurface(backend.Window());
    ASSERT_NE(surface, nullptr);
    static_cast<uint32_t*>(surface->pixels)[0] = 0x123456;
    paint(5, 200, 1);
    const std::vector<uint32_t> after = frame(true, false);
    EXPECT_EQ((after[0] & 0xFFFFFF) == 0x123456, c.on_surface) << "drawn on the surface and kept the mark";
  }
}

TEST_F(SdlBackendTest, TextScreenIsShownAtFourToThree) {
  x_text_mode();
  machine.text[0][0] = {0xDB, 0x4F};  // a full block, white on red
  machine.picture_changed = true;
  backend.Present();
  int w = 0, h = 0;
  const std::vector<uint32_t> px = WindowPixels(&w, &h);
  // 720x400 drawn into 960x720: the first cell covers 12x28.8 window pixels.
  EXPECT_EQ(px[0] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(px[27 * w + 10] & 0xFFFFFF, 0xFFFFFFu) << "the cell is stretched to 4:3";
  EXPECT_EQ(px[10 * w + 11] & 0xFFFFFF, 0xAA0000u) << "the blank ninth column";
  EXPECT_EQ(px[40 * w + 5] & 0xFFFFFF, 0u);
}

struct Wait {
  const char* name;
  void (*wait)();
};
const Wait kWaits[] = {
    {"Poll", [] { CurrentBackend().Poll(); }},
    {"WaitForKey", [] { CurrentBackend().WaitForKey(); }},
    {"WaitForRetrace", [] { CurrentBackend().WaitForRetrace(); }},
    {"Delay", [] { CurrentBackend().Delay(1000); }},
    {"WaitForMouse", [] { CurrentBackend().WaitForMouse(); }},
};

// Closing the window leaves the wait by QuitRequest (the program's own way out), never by
// ending the process from inside the backend.
TEST_F(SdlBackendTest, ClosingTheWindowEndsEveryWaitWithAQuitRequest) {
  for (const Wait& w : kWaits) {
    SCOPED_TRACE(w.name);
    backend.Close();
    std::string error;
    ASSERT_TRUE(backend.Open(&error)) << error;
    PushKey(SDL_SCANCODE_A, SDLK_a, KMOD_NONE, "a");  // a key in the same poll does not hold it up
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    EXPECT_THROW(w.wait(), QuitRequest);
    EXPECT_THROW(w.wait(), QuitRequest) << "a second wait is left too";
  }
}

// A signal does not end SDL's own waits: the backend must see it at once all the same.
TEST_F(SdlBackendTest, QuitSignalEndsAWaitAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        backend.Close();
        std::string error;
        if (!backend.Open(&error)) std::exit(4);
        const Uint64 start = SDL_GetTicks64();
        std::thread([] {
          SDL_Delay(100);
          kill(getpid(), SIGTERM);
        }).detach();
        try {
          backend.WaitForKey();  // on the graphics screen: wakes once a second otherwise
        } catch (const QuitRequest&) {
          std::exit(SDL_GetTicks64() - start < 900 ? 0 : 2);
        }
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
