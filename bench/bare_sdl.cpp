// The bare SDL2 programs the editor is measured against: a 960x720 window presented 60 times
// a second with sleeps to fixed deadlines, and nothing else.
//   kob_bare_sdl --boxes TRACE [seconds]  the floor of kob's own present: the cheapest one
//                                   SDL2 offers, the window's surface, each frame the boxes
//                                   of one frame of TRACE (the "boxes" lines of a KOB_TRACE
//                                   file, page pixels, taken in turn and from the start again)
//                                   filled with one colour at 3 window pixels a page pixel by
//                                   kob's own writer of the window's pixels (no slower than
//                                   SDL_FillRect on such boxes) and sent with
//                                   SDL_UpdateWindowSurfaceRects
//   kob_bare_sdl [seconds]          the renderer floor: a 320x240 streaming texture that
//                                   changes every frame, through the renderer kob chooses on
//                                   this host, with kob's texture format, blending and hints
//   kob_bare_sdl --naive [seconds]  what a naive program costs: the accelerated renderer
//                                   (under Xvfb, OpenGL on llvmpipe) and an ARGB texture
// Ends after the given seconds (default 10), when its window is closed, or on SIGTERM or
// SIGINT (which SDL turns into a quit event).
#include <SDL.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sdl/renderer_choice.h"
#include "platform/sdl/scaled_page.h"

namespace {

SDL_Renderer* FairRenderer(SDL_Window* window) {
  const RendererKind kind = ChooseRenderer(SDL_GetHint(SDL_HINT_RENDER_DRIVER), HostHasGpu());
  if (kind == RendererKind::Software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Renderer* renderer = nullptr;
  if (kind == RendererKind::UsersChoice) renderer = SDL_CreateRenderer(window, -1, 0);
  if (kind == RendererKind::Accelerated) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  return renderer ? renderer : SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

SDL_Renderer* NaiveRenderer(SDL_Window* window) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  return renderer ? renderer : SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

// The page boxes of each frame in a trace; the first frames, which send the whole page, are
// left out when the trace has more.
std::vector<std::vector<PageBox>> TraceFrames(const char* path) {
  std::vector<std::vector<PageBox>> frames;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    long changed;
    if (!(words >> word) || word != "boxes" || !(words >> changed)) continue;
    std::vector<PageBox> boxes;
    PageBox box;
    char c1, c2, c3;
    while (words >> box.x >> c1 >> box.y >> c2 >> box.w >> c3 >> box.h) {
      // Only boxes on the page: the writer does not clip.
      // Compared so that no sum can overflow, whatever the trace holds.
      if (box.x < 0 || box.y < 0 || box.w <= 0 || box.h <= 0 || box.x > kPageWidth - box.w ||
          box.y > kPageHeight - box.h)
        return {};
      boxes.push_back(box);
    }
    if (!boxes.empty()) frames.push_back(boxes);
  }
  if (frames.size() > 2) frames.erase(frames.begin(), frames.begin() + 2);
  return frames;
}

// The boxes of the trace's frames, one frame each 1/60 s, on the window's surface.
int ReplayBoxes(const char* path, int seconds) {
  const std::vector<std::vector<PageBox>> frames = TraceFrames(path);
  if (frames.empty()) {
    std::fprintf(stderr, "kob_bare_sdl: no boxes on the page in %s\n", path);
    return 1;
  }
  // The window's own surface (on X11, shared memory), not one SDL backs with a GL texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    SDL_Log("SDL_Init: %s", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("bare SDL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface) {
    SDL_Log("window: %s", SDL_GetError());
    return 1;
  }
  constexpr PagePlacement kAt{0, 0, 3};
  if (surface->format->BytesPerPixel != 4 || SDL_MUSTLOCK(surface) || surface->w != kPageWidth * kAt.scale ||
      surface->h != kPageHeight * kAt.scale) {
    SDL_Log("window: its surface is not 960x720 pixels of 32 bits");
    return 1;
  }
  static const uint8_t kOneColourPage[kPageSize] = {};
  uint32_t lut[256] = {};
  // The same boxes in window pixels, as SDL is sent them.
  std::vector<std::vector<SDL_Rect>> frame_rects;
  for (const std::vector<PageBox>& boxes : frames) {
    frame_rects.emplace_back();
    for (const PageBox& b : boxes)
      frame_rects.back().push_back({kAt.scale * b.x, kAt.scale * b.y, kAt.scale * b.w, kAt.scale * b.h});
  }
  SDL_FillRect(surface, nullptr, 0);
  SDL_UpdateWindowSurface(window);
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  const uint64_t start = SDL_GetPerformanceCounter();
  bool running = true;
  for (uint64_t frame = 0; running && frame < static_cast<uint64_t>(seconds) * 60; frame++) {
    SDL_Event event;
    while (SDL_PollEvent(&event))
      if (event.type == SDL_QUIT) running = false;
    const std::vector<PageBox>& boxes = frames[frame % frames.size()];
    const std::vector<SDL_Rect>& rects = frame_rects[frame % frames.size()];
    lut[0] = SDL_MapRGB(surface->format, static_cast<Uint8>(frame * 7), 0x40, 0x80);
    for (const PageBox& b : boxes)
      WriteScaledPage(kOneColourPage, lut, b, kAt, static_cast<uint32_t*>(surface->pixels),
                      surface->pitch / 4);
    SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
    const uint64_t deadline = start + (frame + 1) * frequency / 60;
    const uint64_t now = SDL_GetPerformanceCounter();
    if (running && now < deadline)
      SDL_Delay(static_cast<uint32_t>(((deadline - now) * 1000 + frequency - 1) / frequency));
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

// The seconds argument: a whole number from 1 to a day; 0 for anything else.
int SecondsIn(const char* text) {
  char* end = nullptr;
  errno = 0;
  const long seconds = std::strtol(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && seconds >= 1 && seconds <= 86400
             ? static_cast<int>(seconds)
             : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool boxes = argc > 2 && std::strcmp(argv[1], "--boxes") == 0;
  const bool naive = argc > 1 && std::strcmp(argv[1], "--naive") == 0;
  const int seconds_at = boxes ? 3 : 1 + naive;
  const int seconds = argc > seconds_at ? SecondsIn(argv[seconds_at]) : 10;
  if (seconds == 0) {
    std::fprintf(stderr, "kob_bare_sdl: the seconds must be a whole number from 1 to 86400, not '%s'\n",
                 argv[seconds_at]);
    return 2;
  }
  if (boxes) return ReplayBoxes(argv[2], seconds);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    SDL_Log("SDL_Init: %s", SDL_GetError());
    return 1;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_Window* window = SDL_CreateWindow("bare SDL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer = window ? (naive ? NaiveRenderer(window) : FairRenderer(window)) : nullptr;
  const Uint32 format = naive ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888;
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, 320, 240) : nullptr;
  if (!texture) {
    SDL_Log("window: %s", SDL_GetError());
    return 1;
  }
  if (!naive) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  const uint64_t start = SDL_GetPerformanceCounter();
  bool running = true;
  for (uint64_t frame = 0; running && frame < static_cast<uint64_t>(seconds) * 60; frame++) {
    SDL_Event event;
    while (SDL_PollEvent(&event))
      if (event.type == SDL_QUIT) running = false;
    void* pixels;
    int pitch;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
      for (int y = 0; y < 240; y++) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < 320; x++)
          row[x] = 0xFF000000u | static_cast<uint32_t>((x + frame) & 0xFF) << 8 | (y & 0xFF);
      }
      SDL_UnlockTexture(texture);
    }
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    const uint64_t deadline = start + (frame + 1) * frequency / 60;
    const uint64_t now = SDL_GetPerformanceCounter();
    if (running && now < deadline)
      SDL_Delay(static_cast<uint32_t>(((deadline - now) * 1000 + frequency - 1) / frequency));
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
