// A triangle built in the real window: dots by keys, vertices clicked with the mouse, the
// colour typed into the chooser, the object saved through the file menu.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

constexpr int kScale = 3;             // the window opens at three times the page
const Rgb kCursor{0x55, 0xFF, 0x55};  // colour 10, (21, 63, 21) widened to 8 bits

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits until the file has reached size bytes (the program writes it in its own time).
bool WaitForFile(const std::string& path, size_t size, int timeout_ms = 5000) {
  for (int waited = 0; waited < timeout_ms; waited += 50) {
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) >= size && !ec) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(PolyEditWindow, TriangleClickedWithTheMouseIsSavedByteForByte) {
  TempDir dir;
  WindowSession s(dir.path());
  ASSERT_TRUE(s.Started()) << s.Error();

  // Dot 1 ten coarse steps right of dot 0, dot 2 ten steps above dot 1: on the page they
  // stand at (160, 136), (185, 136) and (185, 111).
  s.Keys("c6666666666c8888888888");
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();

  // The cursor appears at the top-left corner, where the last pick left it (none yet).
  s.Keys("Cy3");
  s.Key("Return", 1);
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  ASSERT_EQ(s.PagePixel(0, 0), kCursor) << "no mouse cursor at the corner";

  const int dots[3][2] = {{160, 136}, {185, 136}, {185, 111}};
  int x = 0, y = 0;
  for (const auto& dot : dots) {
    s.MouseMove((dot[0] - x) * kScale, (dot[1] - y) * kScale);
    x = dot[0];
    y = dot[1];
    // All the motion is taken once the cursor stands on the dot; only the click is left.
    ASSERT_TRUE(s.WaitFor([&] { return s.PagePixel(x, y) == kCursor; }))
        << "the cursor did not reach (" << x << ", " << y << ")";
    const Image before = s.LastImage();
    s.Click();
    // The pick moves the dialog on to the next prompt (or the chooser).
    ASSERT_TRUE(s.WaitFor([&] { return !(s.LastImage() == before); })) << "the click picked no dot";
  }
  s.Keys("2");
  s.Key("Return", 1);
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();

  s.Keys("fstri.k10");
  s.Key("Return", 1);
  s.Keys(" ");
  const std::string path = dir.path() + "/tri.k10";
  const std::vector<uint8_t> expected = {
      0x03, 0x00,                                      // three dots
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              // (0, 0, 0)
      0x9C, 0xFF, 0x00, 0x00, 0x00, 0x00,              // (-100, 0, 0)
      0x9C, 0xFF, 0x00, 0x00, 0x64, 0x00,              // (-100, 0, 100)
      0x01, 0x00,                                      // one polygon
      0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00,  // vertices 0, 1, 2
      0x02, 0x00,                                      // colour 2
  };
  ASSERT_TRUE(WaitForFile(path, expected.size())) << "tri.k10 was not written; output: " << s.Output();
  EXPECT_EQ(ReadBytes(path), expected);
  EXPECT_EQ(s.Close(), 0) << s.Output();
}

}  // namespace
