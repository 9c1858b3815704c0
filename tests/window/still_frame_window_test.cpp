// What reaches the X server is the page: after a spin stops, every pixel of the real window
// is the pixel of the picture PrintScreen saves, at the window's whole-number scale, with
// black bars around it. A present that sends too small a part of a changed frame leaves
// pixels of an earlier frame in the window, which no picture of the page shows.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

// A paletted PNG of 8 bits a pixel: its size, its colours and its pixels, inflated through
// zlib opened at run time and unfiltered by the PNG rules.
struct PalettedPicture {
  int width = 0, height = 0;
  std::vector<Rgb> palette;
  std::vector<uint8_t> pixels;
};

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

bool DecodePng(const std::vector<uint8_t>& b, PalettedPicture* picture) {
  if (b.size() < 33 || b[1] != 'P' || b[2] != 'N' || b[3] != 'G') return false;
  std::vector<uint8_t> data;
  for (size_t at = 8; at + 12 <= b.size();) {
    const uint32_t length = Be32(b, at);
    const std::string type(b.begin() + static_cast<long>(at) + 4, b.begin() + static_cast<long>(at) + 8);
    const size_t body = at + 8;
    if (body + length > b.size()) return false;
    if (type == "IHDR") {
      picture->width = static_cast<int>(Be32(b, body));
      picture->height = static_cast<int>(Be32(b, body + 4));
      if (b[body + 8] != 8 || b[body + 9] != 3 || b[body + 12] != 0) return false;
    } else if (type == "PLTE") {
      for (size_t i = 0; i + 2 < length; i += 3)
        picture->palette.push_back({b[body + i], b[body + i + 1], b[body + i + 2]});
    } else if (type == "IDAT") {
      data.insert(data.end(), b.begin() + static_cast<long>(body),
                  b.begin() + static_cast<long>(body + length));
    }
    at = body + length + 4;
  }
  void* zlib = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!zlib) return false;
  using Uncompress = int (*)(unsigned char*, unsigned long*, const unsigned char*, unsigned long);
  const auto uncompress = reinterpret_cast<Uncompress>(dlsym(zlib, "uncompress"));
  const size_t row = static_cast<size_t>(picture->width) + 1;
  std::vector<uint8_t> raw(row * static_cast<size_t>(picture->height));
  unsigned long size = raw.size();
  const bool inflated =
      uncompress && uncompress(raw.data(), &size, data.data(), data.size()) == 0 && size == raw.size();
  dlclose(zlib);
  if (!inflated) return false;
  const int w = picture->width;
  picture->pixels.assign(static_cast<size_t>(w) * picture->height, 0);
  for (int y = 0; y < picture->height; y++) {
    const uint8_t filter = raw[y * row];
    for (int x = 0; x < w; x++) {
      const int a = x ? picture->pixels[y * w + x - 1] : 0, up = y ? picture->pixels[(y - 1) * w + x] : 0,
                c = x && y ? picture->pixels[(y - 1) * w + x - 1] : 0;
      const int v = raw[y * row + 1 + x];
      const int predicted = filter == 0   ? 0
                            : filter == 1 ? a
                            : filter == 2 ? up
                            : filter == 3 ? (a + up) / 2
                                          : Paeth(a, up, c);
      if (filter > 4) return false;
      picture->pixels[y * w + x] = static_cast<uint8_t>(v + predicted);
    }
  }
  return true;
}

TEST(StillFrameWindow, AfterASpinStopsTheWindowIsThePagePixelForPixel) {
  TempDir dir;
  std::filesystem::copy_file(std::string(KOB_SOURCE_DIR) + "/objects/house.k10", dir.path() + "/house.k10");
  WindowSession s(dir.path());
  ASSERT_TRUE(s.Started()) << s.Error();
  ASSERT_TRUE(s.Settle());
  s.Keys("fl");
  s.Keys("house.k10");
  s.Key("Return", 1);
  s.Keys(" ");
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();

  // Spin about y for a while, and stop.
  s.Keys("y");
  const size_t spinning = s.Presents();
  ASSERT_TRUE(s.WaitForTrace([&] { return s.Presents() >= spinning + 40; })) << s.TraceSummary();
  s.Keys("Y");
  ASSERT_TRUE(s.Settle()) << s.TraceSummary();
  ASSERT_TRUE(s.Screenshot());
  const Image window = s.LastImage();

  s.Key("Print", 0);
  const std::string path = dir.path() + "/kob0000.png";
  PalettedPicture page;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!DecodePng(FileBytes(path), &page) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(page.width, 320) << "no picture in " << path << "; " << s.Output();
  ASSERT_EQ(page.height, 240);

  // SDL's letterbox for a logical 320x240 at a whole-number scale: the page centred.
  const int scale = std::min(window.width / 320, window.height / 240);
  ASSERT_GE(scale, 1);
  ASSERT_TRUE(window.width == 320 * scale || window.height == 240 * scale)
      << window.width << "x" << window.height << " is no whole-number scale of the page";
  const int left = (window.width - 320 * scale) / 2, top = (window.height - 240 * scale) / 2;
  int differ = 0, drawn = 0;
  std::string first;
  for (int y = 0; y < window.height; y++)
    for (int x = 0; x < window.width; x++) {
      const int px = (x - left) / scale, py = (y - top) / scale;
      const bool on_page = x >= left && y >= top && px < 320 && py < 240;
      const uint8_t index = on_page ? page.pixels[py * 320 + px] : 0;
      const Rgb expected = on_page ? page.palette.at(index) : Rgb{};
      drawn += on_page && index != 0;
      if (window.At(x, y) == expected) continue;
      if (differ++ == 0)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + ToString(window.At(x, y)) +
                ", the page " + ToString(expected);
    }
  EXPECT_GT(drawn, 1000) << "the house is not on the page";
  EXPECT_EQ(differ, 0) << "window pixels unlike the page, the first " << first;
  EXPECT_EQ(s.Close(), 0);
}

}  // namespace
