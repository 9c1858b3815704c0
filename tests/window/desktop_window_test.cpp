// The platform's own keys and the command line in the real window: PrintScreen saves what
// the window shows without the program seeing a key, and `kob FILE` starts with the object.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

struct PngHeader {
  uint32_t width = 0, height = 0;
  int depth = 0, colour_type = -1;
};

// The IHDR chunk of a PNG file, once the program has written the whole file.
bool WaitForPng(const std::string& path, PngHeader* header, int timeout_ms = 5000) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    const std::vector<uint8_t> b = FileBytes(path);
    const bool ended = b.size() > 33 && std::string(b.end() - 8, b.end() - 4) == "IEND";
    if (ended && std::equal(kSignature, kSignature + 8, b.begin())) {
      auto be32 = [&](size_t at) {
        return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | b[at + 2] << 8 | b[at + 3];
      };
      *header = {be32(16), be32(20), b[24], b[25]};
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool WaitForOutput(WindowSession& s, const std::string& text, int timeout_ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (s.Output().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

constexpr int kPaletted = 3;  // PNG colour type

void ExpectPalettedPng(WindowSession& s, const std::string& path, uint32_t width, uint32_t height) {
  PngHeader header;
  ASSERT_TRUE(WaitForPng(path, &header)) << path << " was not written; output: " << s.Output();
  EXPECT_EQ(header.width, width);
  EXPECT_EQ(header.height, height);
  EXPECT_EQ(header.colour_type, kPaletted);
}

TEST(DesktopWindow, PrintScreenSavesTheScreenAndNoKeyReachesTheProgram) {
  TempDir dir;
  // A picture that is already there is never written over.
  std::ofstream(dir.path() + "/kob0000.png") << "mine";
  WindowSession s(dir.path());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.Settle());

  s.Key("Print", 0);
  ExpectPalettedPng(s, dir.path() + "/kob0001.png", 320, 240);
  EXPECT_TRUE(WaitForOutput(s, "kob0001.png\n")) << s.Output();
  EXPECT_EQ(FileBytes(dir.path() + "/kob0000.png").size(), 4u);

  // The view-mode menu waits for one key: PrintScreen must not be it. Were it a key, the menu
  // would close on it and 'd' would reach the editor, leaving the polygon view, where the
  // single dot at the centre is not drawn.
  ASSERT_TRUE(s.Screenshot());
  ASSERT_EQ(s.PagePixel(160, 136), Rgb{}) << "the polygon view shows no dot";
  s.Keys("m");
  ASSERT_TRUE(s.Settle());
  s.Key("Print", 0);
  ExpectPalettedPng(s, dir.path() + "/kob0002.png", 720, 400);
  s.Keys("d");
  EXPECT_TRUE(s.WaitFor([&] { return !(s.PagePixel(160, 136) == Rgb{}); }))
      << "the menu took PrintScreen as its key";
  EXPECT_EQ(s.Close(), 0);
}

// The page sampled on a grid of its pixels, as the window shows it.
std::vector<Rgb> PageGrid(WindowSession& s) {
  std::vector<Rgb> grid;
  for (int y = 0; y < 240; y += 4)
    for (int x = 0; x < 320; x += 4) grid.push_back(s.PagePixel(x, y));
  return grid;
}

// The X server of the tests runs no window manager: Alt+Enter still gives a window covering
// the screen with the whole page in it, and gives the window back as it was.
TEST(DesktopWindow, AltEnterCoversTheScreenWithTheWholePageAndGivesTheWindowBack) {
  TempDir dir;
  WindowSession s(dir.path());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.Settle());
  int w = 0, h = 0;
  ASSERT_TRUE(s.WindowSize(&w, &h));
  const std::vector<Rgb> windowed = PageGrid(s);

  s.Key("alt+Return", 0);
  EXPECT_TRUE(s.WaitFor([&] {
    int fw = 0, fh = 0;
    return s.WindowSize(&fw, &fh) && fw == 1280 && fh == 1024 && s.LastImage().width == 1280 &&
           PageGrid(s) == windowed;
  })) << "the window does not cover the screen with the page";

  s.Key("alt+Return", 0);
  EXPECT_TRUE(s.WaitFor([&] {
    int ww = 0, wh = 0;
    return s.WindowSize(&ww, &wh) && ww == w && wh == h && PageGrid(s) == windowed;
  })) << "the window did not come back as it was";
  EXPECT_EQ(s.Close(), 0);
}

// The first window is three times the page where the screen holds that, and the largest whole
// multiple that fits where it does not, the whole page in it.
TEST(DesktopWindow, FirstWindowIsTheLargestWholeMultipleOfThePageThatTheScreenHolds) {
  struct Case {
    const char* screen;
    int width, height;
  };
  for (const Case& c : {Case{"1024x768", 960, 720}, Case{"800x600", 640, 480}, Case{"600x400", 320, 240}}) {
    SCOPED_TRACE(c.screen);
    TempDir dir;
    WindowSession s(dir.path(), KOB_BINARY, c.screen);
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.Settle());
    int w = 0, h = 0;
    ASSERT_TRUE(s.WindowSize(&w, &h));
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(s.LastImage().width, c.width);
    EXPECT_EQ(s.Close(), 0);
  }
}

// A script that starts kob with arguments, since the session starts a program without any.
std::string KobWith(const std::string& dir, const std::string& args) {
  const std::string script = dir + "/kob-with-args";
  std::ofstream(script) << "#!/bin/sh\nexec '" << KOB_BINARY << "' " << args << "\n";
  chmod(script.c_str(), 0755);
  return script;
}

Image StillPicture(WindowSession& s) {
  EXPECT_TRUE(s.Settle());
  EXPECT_TRUE(s.Screenshot());
  return s.LastImage();
}

TEST(DesktopWindow, FileOnTheCommandLineIsLoadedAsTheFileMenuLoadsIt) {
  TempDir dir;
  std::filesystem::copy_file(std::string(KOB_SOURCE_DIR) + "/objects/ship.k10", dir.path() + "/ship.k10");
  Image from_menu, new_object;
  {
    WindowSession s(dir.path());
    ASSERT_TRUE(s.Started()) << s.Error();
    new_object = StillPicture(s);
    s.Keys("flship.k10");
    s.Key("Return", 1);
    s.Keys(" ");
    from_menu = StillPicture(s);
    EXPECT_EQ(s.Close(), 0);
  }
  ASSERT_FALSE(from_menu == new_object);
  {
    WindowSession s(dir.path(), KobWith(dir.path(), "ship.k10"));
    ASSERT_TRUE(s.Started()) << s.Error();
    EXPECT_TRUE(StillPicture(s) == from_menu);
    EXPECT_EQ(s.Close(), 0);
    EXPECT_EQ(s.Output().find("kob:"), std::string::npos) << s.Output();
  }
  {
    WindowSession s(dir.path(), KobWith(dir.path(), "missing.k10"));
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(s.Settle());
    s.Keys(" ");  // past the text screen that gives the reason
    EXPECT_TRUE(StillPicture(s) == new_object);
    EXPECT_TRUE(WaitForOutput(s, "kob: missing.k10: cannot open it: No such file or directory.\n"))
        << s.Output();
    EXPECT_EQ(s.Close(), 0);
  }
}

}  // namespace
