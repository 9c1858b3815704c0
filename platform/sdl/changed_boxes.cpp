#include "platform/sdl/changed_boxes.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// What one more rectangle costs to send, counted in page pixels: a box is joined to another,
// or a run of a row to a box, when the pixels that adds are no more than this.
constexpr int kBoxCost = 6;
// Two changes this many page pixels apart or fewer in one row go in one run: the pixels
// between them cost less to send than another rectangle does.
constexpr int kNearGap = 2;
// Boxes kept while the rows are scanned, before the close ones are merged.
constexpr int kWorkingBoxes = 2 * kMaxChangedBoxes;
// The most runs a row can give: each but the last is followed by more than kNearGap equal bytes.
constexpr int kMaxRuns = kPageWidth / (kNearGap + 2) + 1;

// Page pixels [x0, x1) x [y0, y1). Its area, at most the page's, fits an int.
struct Span {
  int x0, x1, y0, y1;
};

[[gnu::always_inline]] inline int SpanArea(const Span& s) { return (s.x1 - s.x0) * (s.y1 - s.y0); }

[[gnu::always_inline]] inline Span SpanUnion(const Span& a, const Span& b) {
  return {std::min(a.x0, b.x0), std::max(a.x1, b.x1), std::min(a.y0, b.y0), std::max(a.y1, b.y1)};
}

// What sending a and b as one box costs over sending them apart (negative when they overlap).
[[gnu::always_inline]] inline int MergeWaste(const Span& a, const Span& b) {
  return SpanArea(SpanUnion(a, b)) - SpanArea(a) - SpanArea(b);
}

constexpr int kRowWords = kPageWidth / 64;
static_assert(kPageWidth % 64 == 0 && std::endian::native == std::endian::little);

// Bit x of bits[x / 64] set when byte x of rows a and b differ; false when none does.
[[gnu::always_inline]] inline bool DifferingBytes(const uint8_t* a, const uint8_t* b, uint64_t* bits) {
#ifdef __SSE2__
  // Most rows are as shown: those are told by one test, before any mask is made.
  __m128i differ = _mm_setzero_si128();
  for (int x = 0; x < kPageWidth; x += 16)
    differ = _mm_or_si128(differ, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x))));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF) return false;
#endif
  uint64_t any = 0;
  for (int w = 0; w < kRowWords; w++) {
    uint64_t m = 0;
#ifdef __SSE2__
    for (int k = 0; k < 4; k++) {
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + w * 64 + k * 16));
      const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + w * 64 + k * 16));
      const auto equal = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(va, vb)));
      m |= static_cast<uint64_t>(static_cast<uint16_t>(~equal)) << (k * 16);
    }
#else
    for (int k = 0; k < 8; k++) {
      uint64_t va, vb;
      std::memcpy(&va, a + w * 64 + k * 8, 8);
      std::memcpy(&vb, b + w * 64 + k * 8, 8);
      const uint64_t x = va ^ vb;
      constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
      const uint64_t high = (((x & kLow7) + kLow7) | x) & ~kLow7;  // the top bit of each differing byte
      m |= ((high >> 7) * 0x0102040810204080ull) >> 56 << (k * 8);
    }
#endif
    bits[w] = m;
    any |= m;
  }
  return any != 0;
}

// std::popcount, inline where the target has no popcount instruction (a call into libgcc
// otherwise).
[[gnu::always_inline]] inline int CountBits(uint64_t v) {
  v -= (v >> 1) & 0x5555555555555555ull;
  v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((v * 0x0101010101010101ull) >> 56);
}

// The runs of a row's differing bytes (bits as DifferingBytes gives them), runs no more than
// kNearGap apart joined, as [x0, x1) in runs; the differing bytes are added to *changed.
// Returns the number of runs.
[[gnu::always_inline]] inline int DifferingRuns(const uint64_t* bits, Span* runs, long* changed) {
  constexpr int kWords = kRowWords;
  for (int w = 0; w < kWords; w++) *changed += CountBits(bits[w]);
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
[[gnu::always_inline]] inline void AddRun(Span* boxes, int* open, int* count, int x0, int x1, int y) {
  const Span run{x0, x1, y, y + 1};
  // Without branches in the loops below: which box wins is a coin toss the branch predictor
  // loses, and its misses cost more than the arithmetic.
  int best = -1;
  int best_waste = INT_MAX;
  for (int i = *open; i < *count; i++) {
    const Span& box = boxes[i];
    // Holds a run of this row already, or lies so far to the side that the pixels between
    // alone cost more than a box.
    const bool passed = (box.y1 > y) | (box.x0 > x1 + kBoxCost) | (box.x1 < x0 - kBoxCost);
    const int waste = passed ? INT_MAX : MergeWaste(box, run);
    const bool better = waste < best_waste;
    best = better ? i : best;
    best_waste = better ? waste : best_waste;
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
    const int waste = MergeWaste(boxes[i], run);
    if (waste < best_waste) {
      best = i;
      best_waste = waste;
    }
  }
  boxes[best] = SpanUnion(boxes[best], run);
}

// Moves the boxes that end above row y before *open, keeping the order of the rest.
[[gnu::always_inline]] inline void CloseBoxes(Span* boxes, int* open, int count, int y) {
  for (int i = *open; i < count; i++)
    if (boxes[i].y1 < y) std::swap(boxes[i], boxes[(*open)++]);
}

// The merges work on kLanes boxes at a time: the boxes' coordinates, their costs and
// partners are kept in columns, padded to whole groups of lanes.
constexpr int kLanes = 4;
constexpr int kColumn = kWorkingBoxes + kLanes;
using Lanes = int __attribute__((vector_size(kLanes * sizeof(int))));

[[gnu::always_inline]] inline Lanes Splat(int v) { return Lanes{} + v; }
// mask's lanes are all ones or all zeros, as comparisons give them.
[[gnu::always_inline]] inline Lanes Select(Lanes mask, Lanes a, Lanes b) { return (a & mask) | (b & ~mask); }
[[gnu::always_inline]] inline Lanes Min(Lanes a, Lanes b) { return Select(a < b, a, b); }
[[gnu::always_inline]] inline Lanes Max(Lanes a, Lanes b) { return Select(a > b, a, b); }
[[gnu::always_inline]] inline Lanes Load(const int* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
[[gnu::always_inline]] inline void Store(int* p, Lanes v) { std::memcpy(p, &v, sizeof v); }
[[gnu::always_inline]] inline Lanes LaneIndices(int first) { return Splat(first) + Lanes{0, 1, 2, 3}; }
[[gnu::always_inline]] inline int LeastLane(Lanes v) {
  return std::min(std::min(v[0], v[1]), std::min(v[2], v[3]));
}
static_assert(kLanes == 4 && kWorkingBoxes % kLanes == 0);

struct BoxColumns {
  int x0[kColumn], x1[kColumn], y0[kColumn], y1[kColumn], area[kColumn];

  void Set(int i, const Span& s) {
    x0[i] = s.x0, x1[i] = s.x1, y0[i] = s.y0, y1[i] = s.y1;
    area[i] = SpanArea(s);
  }
  // The waste of merging s with each box of the group of lanes starting at j.
  Lanes WasteWith(const Span& s, int j) const {
    return (Max(Load(x1 + j), Splat(s.x1)) - Min(Load(x0 + j), Splat(s.x0))) *
               (Max(Load(y1 + j), Splat(s.y1)) - Min(Load(y0 + j), Splat(s.y0))) -
           Load(area + j) - Splat(SpanArea(s));
  }
};

// The first of values [from, to) equal to v (which one of them is).
[[gnu::always_inline]] inline int FirstEqual(const int* values, int from, int v) {
  int i = from;
  while (values[i] != v) i++;
  return i;
}

// Merges the pair that adds the fewest unchanged pixels, again and again, while that is no
// more than a box costs or more boxes are left than may be sent. Each box keeps the partner
// it merges with most cheaply (the first such box, in the order of the boxes), so that a merge
// looks again only at the merged box: a box whose partner was one of the pair takes the merged
// box as its partner, which may be a little dearer than its best, so the order of merges is
// close to, not always, the cheapest first.
[[gnu::always_inline]] inline void MergeBoxes(Span* boxes, int* count) {
  int n = *count;
  // Zeros past the boxes, so that every lane holds a number.
  BoxColumns columns{};
  int cost[kColumn] = {}, partner[kColumn] = {}, waste[kColumn] = {};
  for (int i = 0; i < n; i++) {
    columns.Set(i, boxes[i]);
    cost[i] = INT_MAX;
    partner[i] = -1;
  }
  const Lanes none = Splat(INT_MAX);
  // Each pair once: box i against the boxes after it, whose partners it may become.
  for (int i = 0; i < n; i++) {
    Lanes least = none;
    for (int j = (i + 1) & ~(kLanes - 1); j < n; j += kLanes) {
      const Lanes index = LaneIndices(j);
      const Lanes w = Select((index > Splat(i)) & (index < Splat(n)), columns.WasteWith(boxes[i], j), none);
      const Lanes c = Load(cost + j), better = w < c;
      Store(cost + j, Select(better, w, c));
      Store(partner + j, Select(better, Splat(i), Load(partner + j)));
      Store(waste + j, w);
      least = Min(least, w);
    }
    const int w = LeastLane(least);
    if (w < cost[i]) {
      cost[i] = w;
      partner[i] = FirstEqual(waste, i + 1, w);
    }
  }
  while (n > 1) {
    Lanes least = none;
    for (int i = 0; i < n; i += kLanes)
      least = Min(least, Select(LaneIndices(i) < Splat(n), Load(cost + i), none));
    const int best_cost = LeastLane(least), best = FirstEqual(cost, 0, best_cost);
    if (best_cost > kBoxCost && n <= kMaxChangedBoxes) break;
    const int a = std::min(best, partner[best]), b = std::max(best, partner[best]), last = n - 1;
    boxes[a] = SpanUnion(boxes[a], boxes[b]);
    columns.Set(a, boxes[a]);
    if (b != last) {
      boxes[b] = boxes[last];
      columns.Set(b, boxes[b]);
      cost[b] = cost[last];
      partner[b] = partner[last];
    }
    n--;
    // Every other box against the merged one: a box whose partner went into it takes it as
    // its partner, any other box when it is cheaper than its partner.
    Lanes a_least = none;
    for (int k = 0; k < n; k += kLanes) {
      const Lanes index = LaneIndices(k), other = (index < Splat(n)) & (index != Splat(a));
      const Lanes w = Select(other, columns.WasteWith(boxes[a], k), none);
      const Lanes c = Load(cost + k), was = Load(partner + k);
      const Lanes gone = (was == Splat(a)) | (was == Splat(b));
      const Lanes p = Select(~gone & (was == Splat(last)), Splat(b), was);  // its partner moved
      const Lanes take = other & (gone | (w < c));
      Store(cost + k, Select(take, w, c));
      Store(partner + k, Select(take, Splat(a), Select(other, p, was)));
      Store(waste + k, w);
      a_least = Min(a_least, w);
    }
    cost[a] = LeastLane(a_least);
    partner[a] = cost[a] == INT_MAX ? -1 : FirstEqual(waste, 0, cost[a]);
  }
  *count = n;
}

// The boxes of the pixels of page that differ from shown, as ShownPage::Changed finds them.
// Built twice, for processors with AVX2 and for any other, chosen when the program starts:
// AVX2's 32-bit minimum, maximum and multiply shorten the merges' lanes, and the boxes
// found are the same either way.
__attribute__((target_clones("avx2", "default"))) bool DifferingBoxes(const uint8_t* page,
                                                                      const uint8_t* shown,
                                                                      ChangedBoxes* boxes) {
  Span working[kWorkingBoxes];
  int open = 0, count = 0;
  for (int y = 0; y < kPageHeight; y++) {
    uint64_t bits[kRowWords];
    if (!DifferingBytes(page + y * kPageWidth, shown + y * kPageWidth, bits)) continue;
    Span runs[kMaxRuns];
    const int n = DifferingRuns(bits, runs, &boxes->changed_pixels);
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

}  // namespace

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
  return DifferingBoxes(page, page_, boxes);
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

