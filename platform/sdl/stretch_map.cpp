#include "platform/sdl/stretch_map.h"

#include <SDL.h>

#include <cstddef>

namespace {

// A page pixel's coordinates as a colour; the top bit tells the page from the black bars.
constexpr uint32_t kOnPage = 0x800000;
uint32_t CoordinateColour(int x, int y) {
  return kOnPage | static_cast<uint32_t>(y) << 9 | static_cast<uint32_t>(x);
}
int ColourColumn(uint32_t c) { return static_cast<int>(c & 0x1FF); }
int ColourRow(uint32_t c) { return static_cast<int>((c >> 9) & 0x1FF); }

// The page of coordinates drawn as the window's renderer draws the page: a texture of the
// same format, no blending, a logical size of the page, nearest-neighbour.
bool DrawCoordinates(SDL_Surface* surface) {
  static uint32_t coordinates[kPageHeight][kPageWidth];
  for (int y = 0; y < kPageHeight; y++)
    for (int x = 0; x < kPageWidth; x++) coordinates[y][x] = CoordinateColour(x, y);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (!renderer) return false;
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                           kPageWidth, kPageHeight);
  bool ok = texture && SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE) == 0 &&
            SDL_UpdateTexture(texture, nullptr, coordinates, kPageWidth * 4) == 0 &&
            SDL_RenderSetLogicalSize(renderer, kPageWidth, kPageHeight) == 0 &&
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255) == 0 && SDL_RenderClear(renderer) == 0 &&
            SDL_RenderCopy(renderer, texture, nullptr, nullptr) == 0;
  if (ok) SDL_RenderPresent(renderer);
  if (texture) SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  return ok;
}

uint32_t PixelAt(const SDL_Surface* s, int x, int y) {
  return static_cast<const uint32_t*>(s->pixels)[static_cast<ptrdiff_t>(y) * (s->pitch / 4) + x] & 0xFFFFFF;
}

// Fills first[] from the page line each window line shows; false unless every page line is
// shown, in order, from 0 to last.
bool FirstOfEach(const std::vector<uint16_t>& line, int lines, int* first) {
  int next = 0;
  for (size_t i = 0; i < line.size(); i++) {
    if (line[i] == next) first[next++] = static_cast<int>(i);
    else if (line[i] != next - 1) return false;
  }
  if (next != lines) return false;
  first[lines] = static_cast<int>(line.size());
  return true;
}

// Whether every pixel of the surface is what the map says: the stretch is separable.
bool MapHoldsEverywhere(const SDL_Surface* s, const StretchMap& map) {
  for (int y = 0; y < s->h; y++)
    for (int x = 0; x < s->w; x++) {
      const bool on = x >= map.x && x < map.x + map.w && y >= map.y && y < map.y + map.h;
      const uint32_t want = on ? CoordinateColour(map.column[x - map.x], map.row[y - map.y]) : 0;
      if (PixelAt(s, x, y) != want) return false;
    }
  return true;
}

}  // namespace

bool MeasureStretch(int window_w, int window_h, StretchMap* map) {
  if (window_w < kPageWidth || window_h < kPageHeight) return false;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, window_w, window_h, 32, SDL_PIXELFORMAT_RGB888);
  if (!surface) return false;
  StretchMap m;
  bool ok = DrawCoordinates(surface);
  // The page's rectangle: from the first pixel on the page to the last, along the middle.
  const int mid_x = window_w / 2, mid_y = window_h / 2;
  if (ok) {
    int left = 0, right = window_w - 1, top = 0, bottom = window_h - 1;
    while (left < window_w && !(PixelAt(surface, left, mid_y) & kOnPage)) left++;
    while (right > left && !(PixelAt(surface, right, mid_y) & kOnPage)) right--;
    while (top < window_h && !(PixelAt(surface, mid_x, top) & kOnPage)) top++;
    while (bottom > top && !(PixelAt(surface, mid_x, bottom) & kOnPage)) bottom--;
    m = {left, top, right - left + 1, bottom - top + 1, {}, {}, {}, {}};
    ok = left < window_w && top < window_h;
  }
  if (ok) {
    for (int i = 0; i < m.w; i++)
      m.column.push_back(static_cast<uint16_t>(ColourColumn(PixelAt(surface, m.x + i, m.y))));
    for (int j = 0; j < m.h; j++)
      m.row.push_back(static_cast<uint16_t>(ColourRow(PixelAt(surface, m.x, m.y + j))));
    ok = FirstOfEach(m.column, kPageWidth, m.first_column) && FirstOfEach(m.row, kPageHeight, m.first_row) &&
         MapHoldsEverywhere(surface, m);
  }
  SDL_FreeSurface(surface);
  if (ok) *map = std::move(m);
  return ok;
}

WindowRect StretchedBox(const StretchMap& map, const PageBox& box) {
  const int x0 = map.first_column[box.x], x1 = map.first_column[box.x + box.w];
  const int y0 = map.first_row[box.y], y1 = map.first_row[box.y + box.h];
  return {map.x + x0, map.y + y0, x1 - x0, y1 - y0};
}

void WriteStretchedPage(const uint8_t* page, const uint32_t* lut, const PageBox& box, const StretchMap& map,
                        uint32_t* pixels, int pitch) {
  static const uint8_t kNoPage[kPageWidth] = {};
  const WindowRect r = StretchedBox(map, box);
  const uint16_t* column = map.column.data() + (r.x - map.x);
  for (int j = 0; j < r.h; j++) {
    const int page_row = map.row[r.y - map.y + j];
    const uint8_t* src = page ? page + page_row * kPageWidth : kNoPage;
    uint32_t* out = pixels + static_cast<ptrdiff_t>(r.y + j) * pitch + r.x;
    for (int i = 0; i < r.w; i++) out[i] = lut[src[column[i]]];
  }
}
