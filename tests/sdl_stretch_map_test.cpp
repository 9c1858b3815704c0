// The page written into a window that is no whole multiple of it, against what SDL's own
// software renderer draws there: the whole page, and a frame sent box by box.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/sdl/stretch_map.h"

namespace {

using Pixels = std::vector<uint32_t>;

uint32_t Colour(uint8_t index) { return 0x10000u * index + 0x101u * static_cast<uint8_t>(255 - index); }

// What the window's software renderer shows of page: a texture, a logical size, one copy.
Pixels RendererPicture(const std::vector<uint8_t>& page, int w, int h) {
  std::vector<uint32_t> rgb(kPageSize);
  for (int i = 0; i < kPageSize; i++) rgb[i] = Colour(page[i]);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                           kPageWidth, kPageHeight);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  SDL_UpdateTexture(texture, nullptr, rgb.data(), kPageWidth * 4);
  SDL_RenderSetLogicalSize(renderer, kPageWidth, kPageHeight);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
  Pixels out(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      out[static_cast<size_t>(y) * w + x] =
          static_cast<const uint32_t*>(surface->pixels)[y * (surface->pitch / 4) + x] & 0xFFFFFF;
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  return out;
}

std::vector<uint8_t> RandomPage(std::mt19937& random) {
  std::vector<uint8_t> page(kPageSize);
  for (uint8_t& p : page) p = static_cast<uint8_t>(random());
  return page;
}

TEST(SdlStretchMap, WindowsOfNoWholeMultipleShowWhatTheSoftwareRendererDraws) {
  uint32_t lut[256];
  for (int i = 0; i < 256; i++) lut[i] = Colour(static_cast<uint8_t>(i));
  std::mt19937 random(7);
  // Bars at the sides, above and below, none; scales under 2 and past 4; sizes where SDL's
  // letterbox rounds the page a pixel short.
  const struct {
    int w, h;
  } sizes[] = {{1000, 700}, {1000, 750}, {1920, 1080}, {800, 800},
               {338, 253},  {392, 293},  {641, 481},   {2560, 1440}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    StretchMap map;
    ASSERT_TRUE(MeasureStretch(size.w, size.h, &map));
    const std::vector<uint8_t> before = RandomPage(random);
    Pixels window(static_cast<size_t>(size.w) * size.h, 0);
    WriteStretchedPage(before.data(), lut, PageBox{}, map, window.data(), size.w);
    EXPECT_EQ(window, RendererPicture(before, size.w, size.h)) << "the whole page";

    // A frame that changes three boxes, one at the page's corner, sends only those.
    std::vector<uint8_t> after = before;
    const PageBox changed[] = {{0, 0, 1, 1}, {17, 40, 83, 61}, {300, 200, 20, 40}};
    for (const PageBox& b : changed)
      for (int y = b.y; y < b.y + b.h; y++)
        for (int x = b.x; x < b.x + b.w; x++) after[y * kPageWidth + x] = static_cast<uint8_t>(random());
    for (const PageBox& b : changed) WriteStretchedPage(after.data(), lut, b, map, window.data(), size.w);
    EXPECT_EQ(window, RendererPicture(after, size.w, size.h)) << "the frame sent box by box";
    const WindowRect corner = StretchedBox(map, changed[0]);
    EXPECT_EQ(corner.x, map.x);
    EXPECT_EQ(corner.y, map.y);
  }
  StretchMap map;
  EXPECT_FALSE(MeasureStretch(319, 240, &map)) << "a window narrower than the page";
}

}  // namespace
