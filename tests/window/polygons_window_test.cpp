// The polygon and wireframe views in a real window: the intro, a sample loaded through the
// file menu, then the view-mode and camera menus, checked on screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

// A colour of the editor's palette as the window shows it (6-bit levels widened to 8).
Rgb Shown(int r, int g, int b) {
  auto widen = [](int v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
  return {widen(r), widen(g), widen(b)};
}

const Rgb kBlack = Shown(0, 0, 0);
const Rgb kWhite = Shown(63, 63, 63);
const Rgb kIntroText = Shown(21, 63, 63);      // colour 11
const Rgb kRedBrightest = Shown(58, 17, 17);   // colour 32, ramp 2 shade 0
const Rgb kBlueBrightest = Shown(33, 33, 63);  // colour 192, ramp 12 shade 0

int CountInRect(const WindowSession& s, int x0, int y0, int x1, int y1,
                const std::function<bool(Rgb)>& match) {
  int count = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) count += match(s.PagePixel(x, y));
  return count;
}

std::function<bool(Rgb)> Is(const Rgb& colour) {
  return [colour](Rgb c) { return c == colour; };
}

bool Reddish(Rgb c) { return c.r > 150 && c.g < 100 && c.b < 100; }

// The cube's face fills the middle of the picture in one colour.
bool FaceShows(const WindowSession& s, const Rgb& colour) {
  for (int dx : {-15, 0, 15})
    for (int dy : {-15, 0, 15})
      if (!(s.PagePixel(160 + dx, 136 + dy) == colour)) return false;
  return s.PagePixel(160 + 60, 136) == kBlack;
}

TEST(PolygonsWindow, IntroThenASampleThroughEveryView) {
  TempDir dir;
  for (const char* name : {"kob.k10", "cube.k10"})
    fs::copy_file(fs::path(KOB_SOURCE_DIR) / "objects" / name, fs::path(dir.path()) / name);
  WindowSession s(dir.path());
  ASSERT_TRUE(s.Started()) << s.Error();

  // The intro: the title over the spinning letters, K in red among them.
  ASSERT_TRUE(s.WaitFor([&] {
    return CountInRect(s, 128, 64, 192, 72, Is(kIntroText)) > 20 &&
           CountInRect(s, 40, 80, 280, 190, Reddish) > 50;
  })) << "no intro";
  s.Keys(" ");
  ASSERT_TRUE(s.WaitFor([&] { return CountInRect(s, 128, 64, 192, 72, Is(kIntroText)) == 0; }))
      << "intro did not end";

  // Load the cube through the file menu.
  s.Keys("f");
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  s.Keys("l");
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  s.Keys("cube.k10");
  s.Key("Return", 1);
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  s.Keys(" ");
  EXPECT_TRUE(s.WaitFor([&] { return FaceShows(s, kRedBrightest); }))
      << "front face: " << ToString(s.PagePixel(160, 136));

  s.Keys("vl");
  EXPECT_TRUE(s.WaitFor([&] { return FaceShows(s, kBlueBrightest); }))
      << "left face: " << ToString(s.PagePixel(160, 136));

  // Wireframe: white outlines round a black middle.
  s.Keys("mw");
  EXPECT_TRUE(s.WaitFor([&] {
    return s.PagePixel(160, 136) == kBlack && CountInRect(s, 120, 130, 200, 142, Is(kWhite)) >= 2;
  })) << "wireframe middle: "
      << ToString(s.PagePixel(160, 136));

  s.Keys("mp");
  ASSERT_TRUE(s.WaitFor([&] { return FaceShows(s, kBlueBrightest); }));
  s.Keys("va");
  EXPECT_TRUE(s.WaitFor([&] { return FaceShows(s, kWhite); }))
      << "top face: " << ToString(s.PagePixel(160, 136));

  EXPECT_EQ(s.Close(), 0) << s.Output();
}

}  // namespace
