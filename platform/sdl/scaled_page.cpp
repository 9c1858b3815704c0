#include "platform/sdl/scaled_page.h"

#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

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
