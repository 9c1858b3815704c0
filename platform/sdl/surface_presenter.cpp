#include "platform/sdl/surface_presenter.h"

#include <algorithm>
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

// Two changes this many page pixels apart or fewer go in one box: the few pixels between
// them cost less to send than another rectangle does.
constexpr int kNearGap = 4;
// Two boxes whose union covers at most this many page pixels more than the pair go as one.
constexpr long kMergeWaste = long{kNearGap} * kNearGap;
// Boxes kept while the rows are scanned, before the close ones are merged.
constexpr int kWorkingBoxes = 64;
// The most runs a row can give: each but the last is followed by more than kNearGap equal bytes.
constexpr int kMaxRuns = kPageWidth / (kNearGap + 2) + 1;

// Page pixels [x0, x1) x [y0, y1). While rows are added, [in0, in1) is what every row's
// run covers: the box stays within kNearGap of it on either side, so that no row of the
// box sends much it did not change.
struct Span {
  int x0, x1, y0, y1;
  int in0 = 0, in1 = 0;
};

long SpanArea(const Span& s) { return static_cast<long>(s.x1 - s.x0) * (s.y1 - s.y0); }

Span SpanUnion(const Span& a, const Span& b) {
  return {std::min(a.x0, b.x0), std::max(a.x1, b.x1),   std::min(a.y0, b.y0),
          std::max(a.y1, b.y1), std::max(a.in0, b.in0), std::min(a.in1, b.in1)};
}

// What sending a and b as one box costs over sending them apart (negative when they overlap).
long MergeWaste(const Span& a, const Span& b) {
  return SpanArea(SpanUnion(a, b)) - SpanArea(a) - SpanArea(b);
}

// The runs of bytes at which two rows differ, runs no more than kNearGap apart joined, as
// [x0, x1) in runs; the differing bytes are added to *changed. Returns the number of runs.
int DifferingRuns(const uint8_t* a, const uint8_t* b, Span* runs, long* changed) {
  int n = 0;
  for (int x = 0; x < kPageWidth;) {
    while (x < kPageWidth && a[x] == b[x]) x++;
    if (x == kPageWidth) break;
    const int start = x;
    int end = x, equal = 0;
    for (; x < kPageWidth; x++) {
      if (a[x] != b[x]) {
        end = x + 1;
        equal = 0;
        (*changed)++;
      } else if (++equal > kNearGap) {
        break;
      }
    }
    runs[n++] = {start, end, 0, 0, start, end};
  }
  return n;
}

// Row y's run [x0, x1) joins a box that reaches the row above (or one more up) when the
// box's ends and the ends of every row in it stay close to the run's; otherwise it starts a box, or when none
// is left it joins the box it enlarges least.
void AddRun(Span* boxes, int* count, int x0, int x1, int y) {
  const Span run{x0, x1, y, y + 1, x0, x1};
  for (int i = 0; i < *count; i++) {
    Span& box = boxes[i];
    if (box.y1 < y - 1) continue;
    const Span joined = SpanUnion(box, run);
    if (joined.in0 - joined.x0 <= kNearGap && joined.x1 - joined.in1 <= kNearGap) {
      box = joined;
      return;
    }
  }
  if (*count < kWorkingBoxes) {
    boxes[(*count)++] = run;
    return;
  }
  int best = 0;
  for (int i = 1; i < *count; i++)
    if (MergeWaste(boxes[i], run) < MergeWaste(boxes[best], run)) best = i;
  boxes[best] = SpanUnion(boxes[best], run);
}

// Merges every pair that nearly touches, then the cheapest pairs until few enough are left.
void MergeBoxes(Span* boxes, int* count) {
  for (bool merged = true; merged;) {
    merged = false;
    for (int i = 0; i < *count; i++)
      for (int j = i + 1; j < *count; j++)
        if (MergeWaste(boxes[i], boxes[j]) <= kMergeWaste) {
          boxes[i] = SpanUnion(boxes[i], boxes[j]);
          boxes[j--] = boxes[--*count];
          merged = true;
        }
  }
  while (*count > kMaxChangedBoxes) {
    int bi = 0, bj = 1;
    for (int i = 0; i < *count; i++)
      for (int j = i + 1; j < *count; j++)
        if (MergeWaste(boxes[i], boxes[j]) < MergeWaste(boxes[bi], boxes[bj])) {
          bi = i;
          bj = j;
        }
    boxes[bi] = SpanUnion(boxes[bi], boxes[bj]);
    boxes[bj] = boxes[--*count];
  }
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
  int count = 0;
  for (int y = 0; y < kPageHeight; y++) {
    const uint8_t* now = page + y * kPageWidth;
    const uint8_t* shown = page_ + y * kPageWidth;
    if (std::memcmp(now, shown, kPageWidth) == 0) continue;
    Span runs[kMaxRuns];
    const int n = DifferingRuns(now, shown, runs, &boxes->changed_pixels);
    for (int i = 0; i < n; i++) AddRun(working, &count, runs[i].x0, runs[i].x1, y);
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
