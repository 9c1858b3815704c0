#include "platform/sdl/surface_presenter.h"

#include <cstddef>
#include <cstring>

#include "platform/common/screen_image.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// SDL's nearest-neighbour stretch steps through the source in 16.16 fixed point from half a
// step in. At a scale that does not divide 65536 each step falls a little short, and once
// the shortfall over a row outgrows that half step a block comes out a pixel narrow.
bool StretchGivesWholeBlocks(int scale) {
  const long step = (long{kPageWidth} << 16) / (kPageWidth * scale);
  return step / 2 >= long{kPageWidth - 1} * (65536 % scale);
}

// Page pixels [x, x + w) of one row through lut, each as scale copies in each of the scale
// window rows from out down.
template <int kScale>
void ExpandRow(const uint8_t* src, int x, int w, const uint32_t* lut, int scale, uint32_t* out, int pitch) {
  const int s = kScale ? kScale : scale;
  int i = x;
  uint32_t* o = out;
#ifdef __SSE2__
  // Four page pixels at a time, straight into every row: each 16-byte store holds the
  // copies that fall in it, so no row is read back to make the next.
  if constexpr (kScale == 2 || kScale == 3 || kScale == 4) {
    for (; i + 4 <= x + w; i += 4, o += 4 * kScale) {
      const __m128i v = _mm_setr_epi32(static_cast<int>(lut[src[i]]), static_cast<int>(lut[src[i + 1]]),
                                       static_cast<int>(lut[src[i + 2]]), static_cast<int>(lut[src[i + 3]]));
      __m128i q[kScale];
      if constexpr (kScale == 2) {
        q[0] = _mm_unpacklo_epi32(v, v);
        q[1] = _mm_unpackhi_epi32(v, v);
      } else if constexpr (kScale == 3) {
        q[0] = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0));
        q[1] = _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1));
        q[2] = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2));
      } else {
        q[0] = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 0, 0, 0));
        q[1] = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 1, 1, 1));
        q[2] = _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 2, 2));
        q[3] = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3));
      }
      for (int r = 0; r < kScale; r++)
        for (int k = 0; k < kScale; k++)
          _mm_storeu_si128(reinterpret_cast<__m128i*>(o + static_cast<ptrdiff_t>(r) * pitch + 4 * k), q[k]);
    }
  }
#endif
  for (; i < x + w; i++, o += s) {
    const uint32_t v = lut[src[i]];
    for (int r = 0; r < s; r++)
      for (int k = 0; k < s; k++) o[static_cast<ptrdiff_t>(r) * pitch + k] = v;
  }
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

void WriteScaledPage(const uint8_t* page, const uint32_t* lut, const PageBox& box, const PagePlacement& at,
                     uint32_t* pixels, int pitch) {
  static const uint8_t kNoPage[kPageWidth] = {};
  for (int y = box.y; y < box.y + box.h; y++) {
    const uint8_t* src = page ? page + y * kPageWidth : kNoPage;
    uint32_t* out = pixels + static_cast<ptrdiff_t>(at.y + y * at.scale) * pitch + at.x + box.x * at.scale;
    switch (at.scale) {
      case 2: ExpandRow<2>(src, box.x, box.w, lut, 2, out, pitch); break;
      case 3: ExpandRow<3>(src, box.x, box.w, lut, 3, out, pitch); break;
      case 4: ExpandRow<4>(src, box.x, box.w, lut, 4, out, pitch); break;
      default: ExpandRow<0>(src, box.x, box.w, lut, at.scale, out, pitch); break;
    }
  }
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
  PagePlacement at;
  // The renderer's textures are RGB888; on any other surface its copy converts the pixels.
  if (!surface || surface->format->format != SDL_PIXELFORMAT_RGB888 || SDL_MUSTLOCK(surface) ||
      !WholePagePlacement(surface->w, surface->h, &at))
    return SurfacePresent::kUnusable;
  if (repaint) shown->Forget();
  ChangedBoxes boxes;
  if (!shown->Changed(page, palette, &boxes)) return SurfacePresent::kUnchanged;
  const uint32_t* lut = ColourTable(page ? palette : nullptr);
  if (repaint) SDL_FillRect(surface, nullptr, 0);
  SDL_Rect rects[kMaxChangedBoxes];
  for (int i = 0; i < boxes.count; i++) {
    const PageBox& box = boxes.box[i];
    WriteScaledPage(page, lut, box, at, static_cast<uint32_t*>(surface->pixels), surface->pitch / 4);
    rects[i] = {at.x + box.x * at.scale, at.y + box.y * at.scale, box.w * at.scale, box.h * at.scale};
  }
  shown->Take(page, palette, boxes);
  if (repaint) SDL_UpdateWindowSurface(window);
  else SDL_UpdateWindowSurfaceRects(window, rects, boxes.count);
  if (sent) *sent = boxes;
  return SurfacePresent::kSent;
}
