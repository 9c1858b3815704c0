#include "platform/sdl/surface_presenter.h"

#include <cstddef>
#include <cstring>

#include "platform/common/screen_image.h"
#include "platform/sdl/stretch_map.h"

namespace {

// SDL's nearest-neighbour stretch steps through the source in 16.16 fixed point from half a
// step in. At a scale that does not divide 65536 each step falls a little short, and once
// the shortfall over a row outgrows that half step a block comes out a pixel narrow.
bool StretchGivesWholeBlocks(int scale) {
  const long step = (long{kPageWidth} << 16) / (kPageWidth * scale);
  return step / 2 >= long{kPageWidth - 1} * (65536 % scale);
}

// The stretch of the last window size that is no whole multiple, measured once a size.
const StretchMap* StretchFor(int w, int h) {
  static StretchMap map;
  static int tried_w = 0, tried_h = 0;
  static bool usable = false;
  if (w != tried_w || h != tried_h) {
    tried_w = w;
    tried_h = h;
    usable = MeasureStretch(w, h, &map);
  }
  return usable ? &map : nullptr;
}

}  // namespace

bool WholePagePlacement(int w, int h, PagePlacement* at) {
  if (w <= 0 || h <= 0) return false;
  // The same float arithmetic as SDL's logical-size letterboxing.
  const float want_aspect = static_cast<float>(kPageWidth) / kPageHeight;
  const float real_aspect = static_cast<float>(w) / h;
  float scale;
  int vx = 0, vy = 0, vw = w, vh = h;
  if (SDL_fabs(want_aspect - real_aspect) < 0.0001) {
    scale = static_cast<float>(w) / kPageWidth;
  } else if (want_aspect > real_aspect) {
    scale = static_cast<float>(w) / kPageWidth;
    vh = static_cast<int>(SDL_floor(kPageHeight * scale));
    vy = (h - vh) / 2;
  } else {
    scale = static_cast<float>(h) / kPageHeight;
    vw = static_cast<int>(SDL_floor(kPageWidth * scale));
    vx = (w - vw) / 2;
  }
  const int s = static_cast<int>(scale);
  if (s < 1 || static_cast<float>(s) != scale || vw != kPageWidth * s || vh != kPageHeight * s) return false;
  if (!StretchGivesWholeBlocks(s)) return false;
  *at = {vx, vy, s};
  return true;
}

const uint32_t* ColourTable(const uint8_t* palette) {
  static bool valid = false, black = false;
  static uint8_t colours[sizeof machine.palette];
  static uint32_t table[256];
  if (valid && black == !palette && (!palette || std::memcmp(colours, palette, sizeof colours) == 0))
    return table;
  for (int i = 0; i < 256; i++) table[i] = palette ? PaletteArgb(palette, i) : 0xFF000000u;
  if (palette) std::memcpy(colours, palette, sizeof colours);
  black = !palette;
  valid = true;
  return table;
}

SurfacePresent PresentPageOnSurface(SDL_Window* window, const uint8_t* page, const uint8_t* palette,
                                    ShownPage* shown, bool repaint, ChangedBoxes* sent) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  // The renderer's textures are RGB888; on any other surface its copy converts the pixels.
  if (!surface || surface->format->format != SDL_PIXELFORMAT_RGB888 || SDL_MUSTLOCK(surface))
    return SurfacePresent::kUnusable;
  PagePlacement at;
  const bool whole = WholePagePlacement(surface->w, surface->h, &at);
  const StretchMap* stretch = whole ? nullptr : StretchFor(surface->w, surface->h);
  if (!whole && !stretch) return SurfacePresent::kUnusable;
  if (repaint) shown->Forget();
  ChangedBoxes boxes;
  if (!shown->TakeChanges(page, palette, &boxes)) return SurfacePresent::kUnchanged;
  const uint32_t* lut = ColourTable(page ? palette : nullptr);
  if (repaint) SDL_FillRect(surface, nullptr, 0);
  uint32_t* pixels = static_cast<uint32_t*>(surface->pixels);
  SDL_Rect rects[kMaxChangedBoxes];
  for (int i = 0; i < boxes.count; i++) {
    const PageBox& box = boxes.box[i];
    if (whole) {
      WriteScaledPage(page, lut, box, at, pixels, surface->pitch / 4);
      rects[i] = {at.x + box.x * at.scale, at.y + box.y * at.scale, box.w * at.scale, box.h * at.scale};
    } else {
      WriteStretchedPage(page, lut, box, *stretch, pixels, surface->pitch / 4);
      const WindowRect r = StretchedBox(*stretch, box);
      rects[i] = {r.x, r.y, r.w, r.h};
    }
  }
  if (repaint) SDL_UpdateWindowSurface(window);
  else SDL_UpdateWindowSurfaceRects(window, rects, boxes.count);
  if (sent) *sent = boxes;
  return SurfacePresent::kSent;
}
