#include "platform/sdl/changed_boxes.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#if defined(__GNUC__) && !defined(__clang__)
// The helpers taking and giving 32-byte vectors are always inlined, into either clone: no vector of
// them crosses a call, so GCC's note that the ABI of such calls differs without AVX is moot.
#pragma GCC diagnostic ignored "-Wpsabi"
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

// The rows ahead of the comparison that the pages are asked for, and the bytes of a line of
// the caches.
constexpr int kPrefetchRows = 16;
constexpr int kCacheLine = 64;

constexpr int kRowWords = kPageWidth / 64;
static_assert(kPageWidth % 64 == 0 && std::endian::native == std::endian::little);

// A row's bytes, kRowBytes at a time: the width of an AVX2 register, two SSE2 ones otherwise.
constexpr int kRowBytes = 32;
using RowBytes = uint8_t __attribute__((vector_size(kRowBytes)));
using RowWords = uint64_t __attribute__((vector_size(kRowBytes)));
static_assert(kPageWidth % kRowBytes == 0);

// Bit x of bits[x / 64] set when byte x of rows a and b differ; false when none does.
[[gnu::always_inline]] inline bool DifferingBytes(const uint8_t* a, const uint8_t* b, uint64_t* bits) {
  // Most rows are as shown: those are told by one test, before any mask is made.
  RowBytes differ{};
  for (int x = 0; x < kPageWidth; x += kRowBytes) {
    RowBytes va, vb;
    std::memcpy(&va, a + x, sizeof va);
    std::memcpy(&vb, b + x, sizeof vb);
    differ |= va ^ vb;
  }
  const auto words = reinterpret_cast<RowWords>(differ);
  if ((words[0] | words[1] | words[2] | words[3]) == 0) return false;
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
  }
  return true;
}

// A row copied kRowBytes at a time: a copy of the whole row at once becomes a string move,
// whose start-up costs more than the row.
[[gnu::always_inline]] inline void CopyRow(const uint8_t* from, uint8_t* to) {
  for (int x = 0; x < kPageWidth; x += kRowBytes) {
    RowBytes v;
    std::memcpy(&v, from + x, sizeof v);
    std::memcpy(to + x, &v, sizeof v);
  }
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
// kNearGap apart joined, as [starts[i], ends[i]); the differing bytes are added to *changed.
// Returns the number of runs.
[[gnu::always_inline]] inline int DifferingRuns(const uint64_t* bits, int* starts, int* ends, long* changed) {
  static_assert(kNearGap == 2, "the gaps filled below are those of one or two bytes");
  // The row's bits with the gaps of one or two equal bytes between differing ones set: byte x
  // is in one when byte x - 1 differs and x + 1 or x + 2 does, or x - 2 and x + 1 do.
  uint64_t filled[kRowWords];
  for (int w = 0; w < kRowWords; w++) {
    const uint64_t m = bits[w], before = w > 0 ? bits[w - 1] : 0, after = w + 1 < kRowWords ? bits[w + 1] : 0;
    const uint64_t left1 = m << 1 | before >> 63, left2 = m << 2 | before >> 62;
    const uint64_t right1 = m >> 1 | after << 63, right2 = m >> 2 | after << 62;
    filled[w] = m | (left1 & (right1 | right2)) | (left2 & right1);
    *changed += CountBits(m);
  }
  // A run starts at a set bit after a clear one and ends at a clear bit after a set one.
  int n = 0, m = 0;
  for (int w = 0; w < kRowWords; w++) {
    const uint64_t left = filled[w] << 1 | (w > 0 ? filled[w - 1] >> 63 : 0);
    for (uint64_t s = filled[w] & ~left; s; s &= s - 1) starts[n++] = w * 64 + std::countr_zero(s);
    for (uint64_t e = ~filled[w] & left; e; e &= e - 1) ends[m++] = w * 64 + std::countr_zero(e);
  }
  if (filled[kRowWords - 1] >> 63) ends[m++] = kPageWidth;
  return n;
}

// The boxes are looked at kLanes at a time, their coordinates kept in columns, padded so that
// a group of lanes may start at any box.
constexpr int kLanes = 8;
constexpr int kColumn = kWorkingBoxes + kLanes;
using Lanes = int __attribute__((vector_size(kLanes * sizeof(int))));

// Through a shuffle: GCC builds Lanes{} + v lane by lane in a target_clones clone.
[[gnu::always_inline]] inline Lanes Splat(int v) {
  const Lanes first = {v};
  return __builtin_shufflevector(first, first, 0, 0, 0, 0, 0, 0, 0, 0);
}
// mask's lanes are all ones or all zeros, as comparisons give them.
[[gnu::always_inline]] inline Lanes Select(Lanes mask, Lanes a, Lanes b) { return mask ? a : b; }
[[gnu::always_inline]] inline Lanes Min(Lanes a, Lanes b) { return a < b ? a : b; }
[[gnu::always_inline]] inline Lanes Max(Lanes a, Lanes b) { return a > b ? a : b; }
[[gnu::always_inline]] inline Lanes Load(const int* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
[[gnu::always_inline]] inline void Store(int* p, Lanes v) { std::memcpy(p, &v, sizeof v); }
[[gnu::always_inline]] inline Lanes LaneIndices(int first) {
  return Splat(first) + Lanes{0, 1, 2, 3, 4, 5, 6, 7};
}
// The least of v's lanes, in every lane.
[[gnu::always_inline]] inline Lanes LeastInEveryLane(Lanes v) {
  v = Min(v, __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3));
  v = Min(v, __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5));
  return Min(v, __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6));
}
[[gnu::always_inline]] inline int LeastLane(Lanes v) { return LeastInEveryLane(v)[0]; }
static_assert(kLanes == 8 && kWorkingBoxes % kLanes == 0);

// Lane i of column set to v, its group of lanes stored whole: a load of the group that
// follows is forwarded from the store, where after a store of the lane alone it would stall.
[[gnu::always_inline]] inline void StoreLane(int* column, int i, int v) {
  const int g = i & ~(kLanes - 1);
  Store(column + g, Select(LaneIndices(g) == Splat(i), Splat(v), Load(column + g)));
}

// A waste and the index of a box in one int, the waste above the index's bits: the least of
// such keys is the least waste, at the first box holding it, told by one minimum. A waste is
// no more than a page's pixels either way, so a key fits an int.
constexpr int kIndexBits = 7;
constexpr int kNoKey = INT_MAX;  // no box: a waste above any
static_assert(kWorkingBoxes <= 1 << kIndexBits && kPageSize < (kNoKey >> (kIndexBits + 1)));
[[gnu::always_inline]] inline Lanes Keys(Lanes waste, Lanes index) {
  return waste * (1 << kIndexBits) + index;
}
[[gnu::always_inline]] inline Lanes KeyWastes(Lanes key) { return key >> kIndexBits; }
[[gnu::always_inline]] inline Lanes KeyIndices(Lanes key) { return key & ((1 << kIndexBits) - 1); }
[[gnu::always_inline]] inline int KeyWaste(int key) { return key >> kIndexBits; }
[[gnu::always_inline]] inline int KeyIndex(int key) { return key & ((1 << kIndexBits) - 1); }

// Boxes of page pixels [x0, x1) x [y0, y1), one column for each coordinate. An area, at most
// the page's, fits an int.
struct BoxColumns {
  int x0[kColumn], x1[kColumn], y0[kColumn], y1[kColumn];

  void Set(int i, int left, int right, int top, int bottom) {
    StoreLane(x0, i, left), StoreLane(x1, i, right), StoreLane(y0, i, top), StoreLane(y1, i, bottom);
  }
  // Box i grown to hold box j of from.
  void Join(int i, const BoxColumns& from, int j) {
    Set(i, std::min(x0[i], from.x0[j]), std::max(x1[i], from.x1[j]), std::min(y0[i], from.y0[j]),
        std::max(y1[i], from.y1[j]));
  }
  // Box i, each lane of i the same, of the group of lanes starting at g, joined to [left, right)
  // x [top, bottom) when keep's lanes are all ones, set to it when zeros. The group's lanes are
  // stored whole, so that the loads of the group that follow are forwarded from the stores,
  // not stalled behind them.
  [[gnu::always_inline]] void JoinInGroup(int g, Lanes i, Lanes join, int left, int right, int top,
                                          int bottom) {
    const Lanes lane = LaneIndices(g) == i, keep = lane & join;
    Store(x0 + g, Select(lane, Select(keep, Min(Load(x0 + g), Splat(left)), Splat(left)), Load(x0 + g)));
    Store(x1 + g, Select(lane, Select(keep, Max(Load(x1 + g), Splat(right)), Splat(right)), Load(x1 + g)));
    Store(y0 + g, Select(lane, Select(keep, Min(Load(y0 + g), Splat(top)), Splat(top)), Load(y0 + g)));
    Store(y1 + g, Select(lane, Select(keep, Max(Load(y1 + g), Splat(bottom)), Splat(bottom)), Load(y1 + g)));
  }
  void Swap(int i, int j) {
    std::swap(x0[i], x0[j]), std::swap(x1[i], x1[j]), std::swap(y0[i], y0[j]), std::swap(y1[i], y1[j]);
  }
  int Area(int i) const { return (x1[i] - x0[i]) * (y1[i] - y0[i]); }
  // What sending box i and [left, right) x [top, bottom) as one box costs over sending them
  // apart (negative when they overlap).
  int MergeWaste(int i, int left, int right, int top, int bottom) const {
    return (std::max(x1[i], right) - std::min(x0[i], left)) *
               (std::max(y1[i], bottom) - std::min(y0[i], top)) -
           Area(i) - (right - left) * (bottom - top);
  }
  // The same for box i and each box of the group of lanes starting at j, the boxes' areas
  // given in areas.
  [[gnu::always_inline]] Lanes WasteWith(int i, const int* areas, int j) const {
    return (Max(Load(x1 + j), Splat(x1[i])) - Min(Load(x0 + j), Splat(x0[i]))) *
               (Max(Load(y1 + j), Splat(y1[i])) - Min(Load(y0 + j), Splat(y0[i]))) -
           Load(areas + j) - Splat(areas[i]);
  }
};

// Row y's run [x0, x1) joined to the box of all count it enlarges least, the first such, which
// is returned.
[[gnu::always_inline]] inline int AddRunToAnyBox(BoxColumns& boxes, int count, int x0, int x1, int y) {
  int i = 0, i_waste = boxes.MergeWaste(0, x0, x1, y, y + 1);
  for (int k = 1; k < count; k++) {
    const int waste = boxes.MergeWaste(k, x0, x1, y, y + 1);
    if (waste < i_waste) {
      i = k;
      i_waste = waste;
    }
  }
  boxes.Set(i, std::min(boxes.x0[i], x0), std::max(boxes.x1[i], x1), std::min(boxes.y0[i], y),
            std::max(boxes.y1[i], y + 1));
  return i;
}

// Row y's run [x0, x1) joins the box reaching the row above that it adds the fewest unchanged
// pixels to, when those are no more than a box costs; otherwise it starts a box. When no box
// is left it joins the box of the row above it adds fewest to, or, when it is below none, the
// box it enlarges least. Boxes [open, count) reach the row above or this one; those before
// are done. counted holds count in every lane.
[[gnu::always_inline]] inline void AddRun(BoxColumns& boxes, int open, int& count, Lanes& counted, int x0,
                                          int x1, int y) {
  // In lanes, without branches: which box wins is a coin toss the branch predictor loses, and
  // its misses cost more than the arithmetic. So is whether the run joins a box or starts one.
  // Each run waits on the one before, so the box it changes is found in lanes too, not through
  // a scalar.
  Lanes least = Splat(kNoKey);
  for (int j = open; j < count; j += kLanes) {
    const Lanes index = LaneIndices(j);
    const Lanes left = Load(boxes.x0 + j), right = Load(boxes.x1 + j);
    const Lanes top = Load(boxes.y0 + j), bottom = Load(boxes.y1 + j);
    // Past the boxes, holding a run of this row already, or lying so far to the side that the
    // pixels between alone cost more than a box.
    const Lanes passed = (index >= counted) | (bottom > Splat(y)) | (left > Splat(x1 + kBoxCost)) |
                         (right < Splat(x0 - kBoxCost));
    const Lanes waste =
        (Max(right, Splat(x1)) - Min(left, Splat(x0))) * (Max(bottom, Splat(y + 1)) - Min(top, Splat(y))) -
        (right - left) * (bottom - top) - Splat(x1 - x0);
    least = Min(least, Select(passed, Splat(kNoKey), Keys(waste, index)));
  }
  const Lanes best = LeastInEveryLane(least), full = counted == Splat(kWorkingBoxes);
  const Lanes join = (KeyWastes(best) <= Splat(kBoxCost)) | ((best != Splat(kNoKey)) & full);
  if (!join[0] && count == kWorkingBoxes) {
    AddRunToAnyBox(boxes, count, x0, x1, y);
    return;
  }
  // The run's box, the one it joins or the one after the last: in the group from open or the
  // next one.
  const Lanes i = Select(join, KeyIndices(best), counted);
  for (int g = open; g <= count && g < kWorkingBoxes; g += kLanes)
    boxes.JoinInGroup(g, i, join, x0, x1, y, y + 1);
  counted += Splat(1) + join;
  count += !join[0];
}

// The n runs [starts[i], ends[i]) of row y, in order, each added as AddRun adds it. A run may
// join only a box that no run before it in the row joined (that box reaches this row now) and
// not one of the row's new boxes, so when all the boxes it may join are in one group of lanes,
// each run's wastes are found apart from the runs before it, and only the choice among them
// waits on those: the runs' work overlaps.
[[gnu::always_inline]] inline void AddRowRuns(BoxColumns& boxes, int open, int& count, const int* starts,
                                              const int* ends, int n, int y) {
  Lanes counted = Splat(count);
  if (count - open > kLanes) {
    for (int r = 0; r < n; r++) AddRun(boxes, open, count, counted, starts[r], ends[r], y);
    return;
  }
  const Lanes index = LaneIndices(open);
  const Lanes left = Load(boxes.x0 + open), right = Load(boxes.x1 + open);
  const Lanes top = Load(boxes.y0 + open), bottom = Load(boxes.y1 + open);
  const Lanes area = (right - left) * (bottom - top), height = Max(bottom, Splat(y + 1)) - Min(top, Splat(y));
  const Lanes none = Splat(kNoKey);
  // Past the boxes, or holding a run of this row already.
  Lanes taken = (index >= counted) | (bottom > Splat(y));
  for (int r = 0; r < n; r++) {
    const int x0 = starts[r], x1 = ends[r];
    const Lanes passed = taken | (left > Splat(x1 + kBoxCost)) | (right < Splat(x0 - kBoxCost));
    const Lanes waste = (Max(right, Splat(x1)) - Min(left, Splat(x0))) * height - area - Splat(x1 - x0);
    const Lanes best = LeastInEveryLane(Select(passed, none, Keys(waste, index)));
    const Lanes join =
        (KeyWastes(best) <= Splat(kBoxCost)) | ((best != none) & (counted == Splat(kWorkingBoxes)));
    if (!join[0] && count == kWorkingBoxes) {
      taken |= index == Splat(AddRunToAnyBox(boxes, count, x0, x1, y));
      continue;
    }
    const Lanes i = Select(join, KeyIndices(best), counted);
    for (int g = open; g <= count && g < kWorkingBoxes; g += kLanes)
      boxes.JoinInGroup(g, i, join, x0, x1, y, y + 1);
    taken |= (index == i) & join;
    counted += Splat(1) + join;
    count += !join[0];
  }
}

// Moves the boxes that end above row y before open.
[[gnu::always_inline]] inline void CloseBoxes(BoxColumns& boxes, int& open, int count, int y) {
  for (int i = open; i < count; i++)
    if (boxes.y1[i] < y) boxes.Swap(i, open++);
}

// Merges the pair that adds the fewest unchanged pixels, again and again, while that is no
// more than a box costs or more boxes are left than may be sent. Each box keeps the partner
// it merges with most cheaply (the first such box, in the order of the boxes), so that a merge
// looks again only at the merged box: a box whose partner was one of the pair takes the merged
// box as its partner, which may be a little dearer than its best, so the order of merges is
// close to, not always, the cheapest first.
[[gnu::always_inline]] inline void MergeBoxes(BoxColumns& boxes, int& count) {
  int n = count;
  // Each box's cost and partner in one key. Zeros past the boxes, so that every lane holds a
  // number.
  int area[kColumn] = {}, key[kColumn] = {};
  for (int i = 0; i < n; i++) {
    area[i] = boxes.Area(i);
    key[i] = kNoKey;
  }
  const Lanes none = Splat(kNoKey);
  // Each pair once: box i against the boxes after it, whose partners it may become. A box's
  // partner so far comes before i, so at an equal waste it stays, as the first one.
  for (int i = 0; i < n; i++) {
    Lanes least = none;
    for (int j = (i + 1) & ~(kLanes - 1); j < n; j += kLanes) {
      const Lanes index = LaneIndices(j), after = (index > Splat(i)) & (index < Splat(n));
      const Lanes w = boxes.WasteWith(i, area, j), was = Load(key + j), with_i = Keys(w, Splat(i));
      Store(key + j, Select(after & (with_i < was), with_i, was));
      least = Min(least, Select(after, Keys(w, index), none));
    }
    StoreLane(key, i, std::min(key[i], LeastLane(least)));
  }
  while (n > 1) {
    Lanes least = none;
    for (int i = 0; i < n; i += kLanes) {
      const Lanes index = LaneIndices(i);
      least = Min(least, Select(index < Splat(n), Keys(KeyWastes(Load(key + i)), index), none));
    }
    const int best_key = LeastLane(least), best = KeyIndex(best_key), partner = KeyIndex(key[best]);
    if (KeyWaste(best_key) > kBoxCost && n <= kMaxChangedBoxes) break;
    const int a = std::min(best, partner), b = std::max(best, partner), last = n - 1;
    boxes.Join(a, boxes, b);
    StoreLane(area, a, boxes.Area(a));
    if (b != last) {
      boxes.Set(b, boxes.x0[last], boxes.x1[last], boxes.y0[last], boxes.y1[last]);
      StoreLane(area, b, area[last]);
      StoreLane(key, b, key[last]);
    }
    n--;
    // Every other box against the merged one: a box whose partner went into it takes it as
    // its partner, any other box when it is cheaper than its partner.
    Lanes a_least = none;
    for (int k = 0; k < n; k += kLanes) {
      const Lanes index = LaneIndices(k), other = (index < Splat(n)) & (index != Splat(a));
      const Lanes w = boxes.WasteWith(a, area, k), held = Load(key + k);
      const Lanes c = KeyWastes(held), was = KeyIndices(held);
      const Lanes gone = (was == Splat(a)) | (was == Splat(b));
      const Lanes p = Select(~gone & (was == Splat(last)), Splat(b), was);  // its partner moved
      const Lanes take = other & (gone | (w < c));
      Store(key + k, Select(take, Keys(w, Splat(a)), Select(other, Keys(c, p), held)));
      a_least = Min(a_least, Select(other, Keys(w, index), none));
    }
    StoreLane(key, a, LeastLane(a_least));
  }
  count = n;
}

// The boxes of the pixels of page that differ from shown, as ShownPage::TakeChanges finds
// them; shown is left the same as page.
// Built twice, for processors with AVX2 and for any other, chosen when the program starts:
// AVX2's 32-byte compares and its 32-bit minimum, maximum and multiply widen the lanes, and
// the boxes found are the same either way.
__attribute__((target_clones("avx2", "default"))) bool DifferingBoxes(const uint8_t* page, uint8_t* shown,
                                                                      ChangedBoxes* boxes) {
  // Zeros past the boxes, so that every lane holds a number.
  BoxColumns working{};
  int open = 0, count = 0;
  long changed = 0;
  // First the rows that differ and their bits, in a pass with nothing else in it, so that the
  // two pages stream in from memory at full speed, not held back by the work on each row.
  uint64_t bits[kPageHeight][kRowWords];
  int rows[kPageHeight], differing = 0;
  for (int y = 0; y < kPageHeight; y++) {
    // The shown page was last read a frame ago and is out of the caches by now: its lines, and
    // the new page's, asked for some rows ahead, more of them come in at once than the
    // processor's own prefetching brings.
    if (y + kPrefetchRows < kPageHeight)
      for (int x = 0; x < kPageWidth; x += kCacheLine) {
        __builtin_prefetch(page + (y + kPrefetchRows) * kPageWidth + x);
        __builtin_prefetch(shown + (y + kPrefetchRows) * kPageWidth + x);
      }
    // A differing row is taken while it is in the caches: the rows that do not differ are
    // already as the page has them.
    if (DifferingBytes(page + y * kPageWidth, shown + y * kPageWidth, bits[differing])) {
      CopyRow(page + y * kPageWidth, shown + y * kPageWidth);
      rows[differing++] = y;
    }
  }
  for (int k = 0; k < differing; k++) {
    const int y = rows[k];
    int starts[kMaxRuns], ends[kMaxRuns];
    const int n = DifferingRuns(bits[k], starts, ends, &changed);
    CloseBoxes(working, open, count, y - 1);
    AddRowRuns(working, open, count, starts, ends, n, y);
  }
  boxes->changed_pixels += changed;
  if (count == 0) return false;
  MergeBoxes(working, count);
  boxes->count = count;
  for (int i = 0; i < count; i++)
    boxes->box[i] = {working.x0[i], working.y0[i], working.x1[i] - working.x0[i],
                     working.y1[i] - working.y0[i]};
  return true;
}

}  // namespace

long ChangedBoxes::Area() const {
  long area = 0;
  for (int i = 0; i < count; i++) area += static_cast<long>(box[i].w) * box[i].h;
  return area;
}

bool ShownPage::TakeChanges(const uint8_t* page, const uint8_t* palette, ChangedBoxes* boxes) {
  // Only the count and the sum are reset: the boxes past the count are never read.
  boxes->count = 0;
  boxes->changed_pixels = 0;
  const bool same_colours = std::memcmp(palette_, palette, sizeof palette_) == 0;
  if (valid_ && same_colours && page && !missing_) return DifferingBoxes(page, page_, boxes);
  if (valid_ && same_colours && !page && missing_) return false;
  // The whole page.
  if (page) std::memcpy(page_, page, sizeof page_);
  std::memcpy(palette_, palette, sizeof palette_);
  missing_ = !page;
  valid_ = true;
  boxes->count = 1;
  boxes->box[0] = PageBox{};
  boxes->changed_pixels = kPageSize;
  return true;
}
