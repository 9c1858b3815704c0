// Which pixels of a page are already painted, one bit each, for shapes drawn front to back:
// a shape then writes only what no shape in front of it covers. Each row also keeps the
// longest run of painted pixels it knows of, so that a span lying inside it, the common case
// once the front shapes are down, is passed over with two comparisons.
#pragma once
#include <cstdint>
#include <cstring>

#include "platform/machine/video_memory.h"

class PageCoverage {
 public:
  void Clear() {
    std::memset(bits_, 0, sizeof bits_);
    std::memset(solid_begin_, 0, sizeof solid_begin_);
    std::memset(solid_end_, 0, sizeof solid_end_);
    full_rows_ = 0;
  }
  bool AllFull() const { return full_rows_ == kPageHeight; }
  // Narrows the rows [*y0, *y1) of a box with columns [x0, x1), all inside the page, to those
  // from the first to the last on which the box is not inside the row's known painted run;
  // false when there are none.
  bool NarrowToOpenRows(int x0, int x1, int* y0, int* y1) const {
    int first = *y0, end = *y1;
    while (first < end && x0 >= solid_begin_[first] && x1 <= solid_end_[first]) first++;
    while (end > first && x0 >= solid_begin_[end - 1] && x1 <= solid_end_[end - 1]) end--;
    *y0 = first;
    *y1 = end;
    return first < end;
  }
  // True when [x0, x1) of row y is known to be painted already.
  bool Hides(int y, int x0, int x1) const { return x0 >= solid_begin_[y] && x1 <= solid_end_[y]; }

  // Calls fill(a, b) for each run [a, b) of open pixels inside [x0, x1) of row y, left to
  // right, then marks the whole of [x0, x1) painted. 0 <= x0 < x1 <= the page width.
  template <typename Fill>
  void Cover(int y, int x0, int x1, Fill&& fill) {
    uint64_t* row = bits_[y];
    int x = NextWith(row, x0, kPageWidth, false);
    if (x >= x1) return;  // painted all through: nothing to fill or to learn
    while (x < x1) {
      const int end = NextWith(row, x, x1, true);
      fill(x, end);
      x = NextWith(row, end, kPageWidth, false);
    }
    Mark(row, x0, x1);
    // The painted run around the span: it holds the row's known run when it meets it.
    const int begin = OpenBefore(row, x0) + 1, end = NextWith(row, x1, kPageWidth, false);
    if (end - begin > solid_end_[y] - solid_begin_[y]) {
      solid_begin_[y] = static_cast<int16_t>(begin);
      solid_end_[y] = static_cast<int16_t>(end);
      if (begin == 0 && end == kPageWidth) full_rows_++;
    }
  }

 private:
  static constexpr int kWords = kPageWidth / 64;
  static_assert(kWords * 64 == kPageWidth, "a row is a whole number of words");

  // The first pixel in [x, limit) whose bit is set (painted) or clear (open), or limit.
  static int NextWith(const uint64_t* row, int x, int limit, bool painted) {
    if (x >= limit) return limit;
    int w = x >> 6;
    uint64_t word = (painted ? row[w] : ~row[w]) & (~uint64_t{0} << (x & 63));
    while (word == 0) {
      if (++w * 64 >= limit) return limit;
      word = painted ? row[w] : ~row[w];
    }
    const int found = w * 64 + __builtin_ctzll(word);
    return found < limit ? found : limit;
  }

  // The last open pixel before x, or -1.
  static int OpenBefore(const uint64_t* row, int x) {
    if (x <= 0) return -1;
    int w = (x - 1) >> 6;
    uint64_t open = ~row[w] & (~uint64_t{0} >> (63 - ((x - 1) & 63)));
    while (open == 0) {
      if (--w < 0) return -1;
      open = ~row[w];
    }
    return w * 64 + 63 - __builtin_clzll(open);
  }

  static void Mark(uint64_t* row, int x0, int x1) {
    const int w0 = x0 >> 6, w1 = (x1 - 1) >> 6;
    const uint64_t head = ~uint64_t{0} << (x0 & 63);
    const uint64_t tail = ~uint64_t{0} >> (63 - ((x1 - 1) & 63));
    if (w0 == w1) {
      row[w0] |= head & tail;
      return;
    }
    row[w0] |= head;
    for (int w = w0 + 1; w < w1; w++) row[w] = ~uint64_t{0};
    row[w1] |= tail;
  }

  uint64_t bits_[kPageHeight][kWords];
  int16_t solid_begin_[kPageHeight], solid_end_[kPageHeight];  // the longest painted run known
  int full_rows_ = 0;
};
