#include "platform/sdl/surface_presenter.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/common/screen_image.h"

namespace {

// SDL's nearest-neighbour stretch steps through the source in 16.16 fixed point from half a
// step in. At a scale that does not divide 65536 each step falls a little short, and once
// the shortfall over a row outgrows that half step a block comes out a pixel narrow.
bool StretchGivesWholeBlocks(int scale) {
  const long step = (long{kPageWidth} << 16) / (kPageWidth * scale);
  return step / 2 >= long{kPageWidth - 1} * (65536 % scale);
}

// What one more rectangle costs to send, counted in page pixels: a box is joined to another,
// or a run of a row to a box, when the pixels that adds are no more than this.
constexpr long kBoxCost = 6;
// Two changes this many page pixels apart or fewer in one row go in one run: the pixels
// between them cost less to send than another rectangle does.
constexpr int kNearGap = 2;
// Boxes kept while the rows are scanned, before the close ones are merged.
constexpr int kWorkingBoxes = 2 * kMaxChangedBoxes;
// The most runs a row can give: each but the last is followed by more than kNearGap equal bytes.
constexpr int kMaxRuns = kPageWidth / (kNearGap + 2) + 1;

// Page pixels [x0, x1) x [y0, y1).
struct Span {
  int x0, x1, y0, y1;
};

[[gnu::always_inline]] inline long SpanArea(const Span& s) {
  return static_cast<long>(s.x1 - s.x0) * (s.y1 - s.y0);
}

[[gnu::always_inline]] inline Span SpanUnion(const Span& a, const Span& b) {
  return {std::min(a.x0, b.x0), std::max(a.x1, b.x1), std::min(a.y0, b.y0), std::max(a.y1, b.y1)};
}

// What sending a and b as one box costs over sending them apart (negative when they overlap).
[[gnu::always_inline]] inline long MergeWaste(const Span& a, const Span& b) {
  return SpanArea(SpanUnion(a, b)) - SpanArea(a) - SpanArea(b);
}

// Bit k of the result set when byte k of a and b differ, for 8 bytes (little end first).
[[gnu::always_inline]] inline unsigned DifferingBytes(uint64_t a, uint64_t b) {
  const uint64_t x = a ^ b;
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t high = (((x & kLow7) + kLow7) | x) & ~kLow7;  // the top bit of each differing byte
  return static_cast<unsigned>(((high >> 7) * 0x0102040810204080ull) >> 56);
}

// The runs of bytes at which two rows differ, runs no more than kNearGap apart joined, as
// [x0, x1) in runs; the differing bytes are added to *changed. Returns the number of runs.
int DifferingRuns(const uint8_t* a, const uint8_t* b, Span* runs, long* changed) {
  static_assert(kPageWidth % 64 == 0 && std::endian::native == std::endian::little);
  constexpr int kWords = kPageWidth / 64;
  uint64_t bits[kWords];
  for (int w = 0; w < kWords; w++) {
    uint64_t m = 0;
    for (int k = 0; k < 8; k++) {
      uint64_t va, vb;
      std::memcpy(&va, a + w * 64 + k * 8, 8);
      std::memcpy(&vb, b + w * 64 + k * 8, 8);
      m |= static_cast<uint64_t>(DifferingBytes(va, vb)) << (k * 8);
    }
    bits[w] = m;
    *changed += std::popcount(m);
  }
  // The first differing byte at or after x, or kPageWidth.
  auto next = [&](int x) {
    for (int w = x / 64; w < kWords; w++) {
      const uint64_t m = w == x / 64 ? bits[w] & (~uint64_t{0} << (x % 64)) : bits[w];
      if (m) return w * 64 + std::countr_zero(m);
    }
    return kPageWidth;
  };
  // The first equal byte at or after x, or kPageWidth.
  auto next_equal = [&](int x) {
    for (int w = x / 64; w < kWords; w++) {
      const uint64_t m = w == x / 64 ? ~bits[w] & (~uint64_t{0} << (x % 64)) : ~bits[w];
      if (m) return w * 64 + std::countr_zero(m);
    }
    return kPageWidth;
  };
  int n = 0;
  for (int x = next(0); x < kPageWidth;) {
    const int start = x;
    int end = next_equal(x);
    for (int more = end < kPageWidth ? next(end) : kPageWidth; more - end <= kNearGap && more < kPageWidth;
         more = end < kPageWidth ? next(end) : kPageWidth)
      end = next_equal(more);
    runs[n++] = {start, end, 0, 0};
    x = end < kPageWidth ? next(end) : kPageWidth;
  }
  return n;
}

// Row y's run [x0, x1) joins the box reaching the row above that it adds the fewest unchanged
// pixels to, when those are no more than a box costs; otherwise it starts a box. When no box
// is left it joins the box of the row above it adds fewest to, or, when it is below none, the
// box it enlarges least. Boxes [*open, *count) reach the row above or this one; those before
// are done.
void AddRun(Span* boxes, int* open, int* count, int x0, int x1, int y) {
  const Span run{x0, x1, y, y + 1};
  int best = -1;
  long best_waste = 0;
  for (int i = *open; i < *count; i++) {
    const Span& box = boxes[i];
    // Holds a run of this row already, or lies so far to the side that the pixels between
    // alone cost more than a box.
    if (box.y1 > y || box.x0 > x1 + kBoxCost || box.x1 < x0 - kBoxCost) continue;
    const long waste = MergeWaste(box, run);
    if (best < 0 || waste < best_waste) {
      best = i;
      best_waste = waste;
    }
  }
  if (best >= 0 && (best_waste <= kBoxCost || *count == kWorkingBoxes)) {
    boxes[best] = SpanUnion(boxes[best], run);
    return;
  }
  if (*count < kWorkingBoxes) {
    boxes[(*count)++] = run;
    return;
  }
  best = 0;
  best_waste = MergeWaste(boxes[0], run);
  for (int i = 1; i < *count; i++) {
    const long waste = MergeWaste(boxes[i], run);
    if (waste < best_waste) {
      best = i;
      best_waste = waste;
    }
  }
  boxes[best] = SpanUnion(boxes[best], run);
}

// Moves the boxes that end above row y before *open, keeping the order of the rest.
void CloseBoxes(Span* boxes, int* open, int count, int y) {
  for (int i = *open; i < count; i++)
    if (boxes[i].y1 < y) std::swap(boxes[i], boxes[(*open)++]);
}

// Merges the pair that adds the fewest unchanged pixels, again and again, while that is no
// more than a box costs or more boxes are left than may be sent. Each box keeps the partner
// it merges with most cheaply, so that a merge looks again only at the merged box: a box whose
// partner was one of the pair takes the merged box as its partner, which may be a little
// dearer than its best, so the order of merges is close to, not always, the cheapest first.
void MergeBoxes(Span* boxes, int* count) {
  int n = *count;
  long cost[kWorkingBoxes];
  int partner[kWorkingBoxes];
  for (int i = 0; i < n; i++) {
    cost[i] = LONG_MAX;
    partner[i] = -1;
  }
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++) {
      const long w = MergeWaste(boxes[i], boxes[j]);
      if (w < cost[i]) cost[i] = w, partner[i] = j;
      if (w < cost[j]) cost[j] = w, partner[j] = i;
    }
  while (n > 1) {
    int best = 0;
    for (int i = 1; i < n; i++)
      if (cost[i] < cost[best]) best = i;
    if (cost[best] > kBoxCost && n <= kMaxChangedBoxes) break;
    const int a = std::min(best, partner[best]), b = std::max(best, partner[best]), last = n - 1;
    boxes[a] = SpanUnion(boxes[a], boxes[b]);
    if (b != last) {
      boxes[b] = boxes[last];
      cost[b] = cost[last];
      partner[b] = partner[last];
    }
    n--;
    cost[a] = LONG_MAX;
    partner[a] = -1;
    for (int k = 0; k < n; k++) {
      if (k == a) continue;
      int p = partner[k];
      const bool gone = p == a || p == b;  // its partner is now part of a
      if (!gone && p == last) p = b;       // its partner moved
      const long w = MergeWaste(boxes[k], boxes[a]);
      if (gone || w < cost[k]) {
        cost[k] = w;
        p = a;
      }
      partner[k] = p;
      if (w < cost[a]) cost[a] = w, partner[a] = k;
    }
  }
  *count = n;
}

// Page pixels [x, x + w) of one row as scale copies each, then that row repeated scale - 1
// times below.
template <int kScale>
void ExpandRow(const uint8_t* src, int x, int w, const uint32_t* lut, int scale, uint32_t* out, int pitch) {
  const int s = kScale ? kScale : scale;
  uint32_t* o = out;
  for (int i = x; i < x + w; i++, o += s) {
    const uint32_t v = lut[src[i]];
    for (int k = 0; k < s; k++) o[k] = v;
  }
  const size_t bytes = static_cast<size_t>(w) * s * sizeof(uint32_t);
  for (int k = 1; k < s; k++) std::memcpy(out + static_cast<ptrdiff_t>(k) * pitch, out, bytes);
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

long ChangedBoxes::Area() const {
  long area = 0;
  for (int i = 0; i < count; i++) area += static_cast<long>(box[i].w) * box[i].h;
  return area;
}

bool ShownPage::Changed(const uint8_t* page, const uint8_t* palette, ChangedBoxes* boxes) const {
  *boxes = ChangedBoxes{};
  const bool whole = !valid_ || std::memcmp(palette_, palette, sizeof palette_) != 0 || !page || missing_;
  if (whole) {
    if (valid_ && !page && missing_ && std::memcmp(palette_, palette, sizeof palette_) == 0) return false;
    boxes->count = 1;
    boxes->changed_pixels = kPageSize;
    return true;
  }
  Span working[kWorkingBoxes];
  int open = 0, count = 0;
  for (int y = 0; y < kPageHeight; y++) {
    const uint8_t* now = page + y * kPageWidth;
    const uint8_t* shown = page_ + y * kPageWidth;
    if (std::memcmp(now, shown, kPageWidth) == 0) continue;
    Span runs[kMaxRuns];
    const int n = DifferingRuns(now, shown, runs, &boxes->changed_pixels);
    CloseBoxes(working, &open, count, y - 1);
    for (int i = 0; i < n; i++) AddRun(working, &open, &count, runs[i].x0, runs[i].x1, y);
  }
  if (count == 0) return false;
  MergeBoxes(working, &count);
  boxes->count = count;
  for (int i = 0; i < count; i++) {
    const Span& w = working[i];
    boxes->box[i] = {w.x0, w.y0, w.x1 - w.x0, w.y1 - w.y0};
  }
  return true;
}

void ShownPage::Take(const uint8_t* page, const uint8_t* palette, const ChangedBoxes& boxes) {
  if (page)
    for (int i = 0; i < boxes.count; i++) {
      const PageBox& box = boxes.box[i];
      for (int y = box.y; y < box.y + box.h; y++)
        std::memcpy(page_ + y * kPageWidth + box.x, page + y * kPageWidth + box.x,
                    static_cast<size_t>(box.w));
    }
  std::memcpy(palette_, palette, sizeof palette_);
  missing_ = !page;
  valid_ = true;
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
  uint32_t lut[256];
  for (int i = 0; i < 256; i++) lut[i] = page ? PaletteArgb(palette, i) : 0xFF000000u;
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
