// The fills of the graphics kit: runs of bytes, rectangles, triangles and fans. Clipping
// arithmetic runs in 64 (or 128) bits so that nothing overflows for any int coordinates.
#include "platform/machine/raster.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/machine/fill_run.h"
#include "platform/machine/page_coverage.h"
#include "platform/machine/video_memory.h"

// Kept out of line on purpose: inlined with a length the compiler knows is at most one
// row, memset becomes `rep stos`, which costs several times the library's memset on runs
// this short.
[[gnu::noinline]] void FillBytes(uint8_t* at, uint8_t color, size_t count) { std::memset(at, color, count); }

namespace {

using i64 = int64_t;
using i128 = __int128;

// Collects the spans of one shape, row after row, and fills each run of adjacent bytes
// at once: whole rows one under the other become a single fill.
class SpanFiller {
 public:
  explicit SpanFiller(const FillTarget& target) : mem_(target.page), color_(Splat(target.color)) {}
  // Adds [x0, x1) of row y (a row of the page); the columns are clipped here.
  void Add(i64 y, i64 x0, i64 x1) {
    x0 = std::max<i64>(x0, 0);
    x1 = std::min<i64>(x1, kPageWidth);
    if (x0 >= x1) return;
    const i64 begin = y * kPageWidth + x0;
    if (begin != end_) {
      Flush();
      begin_ = begin;
    }
    end_ = y * kPageWidth + x1;
  }
  void Flush() {
    if (begin_ < end_) FillRun(mem_ + begin_, color_, static_cast<size_t>(end_ - begin_));
    begin_ = end_ = 0;
  }

 private:
  uint8_t* mem_;
  Bytes16 color_;
  i64 begin_ = 0, end_ = 0;  // the run not yet filled, as offsets into the page
};

// Takes the spans of a shape whose corners all lie on the page's columns, [0, kPageWidth]:
// every span is then inside its row, and none reaches the row's end to join the next row's,
// so each is written as it comes, with no clipping.
class InsideSpanFiller {
 public:
  explicit InsideSpanFiller(const FillTarget& target) : mem_(target.page), color_(Splat(target.color)) {}
  void Add(i64 y, i64 x0, i64 x1) { AddOnRow(Row(y), x0, x1); }
  void Flush() {}
  // For a loop that steps down the rows itself.
  uint8_t* Row(i64 y) const { return mem_ + y * kPageWidth; }
  void AddOnRow(uint8_t* row, i64 x0, i64 x1) const {
    if (x0 < x1) FillRun(row + x0, color_, static_cast<size_t>(x1 - x0));
  }

 private:
  uint8_t* mem_;
  Bytes16 color_;
};

// Takes a shape's spans like SpanFiller, but fills only the runs of them that the target's
// coverage map leaves open, and marks them painted.
class OpenSpanFiller {
 public:
  explicit OpenSpanFiller(const FillTarget& target)
      : mem_(target.page), color_(Splat(target.color)), coverage_(target.coverage) {}
  void Add(i64 y, i64 x0, i64 x1) {
    x0 = std::max<i64>(x0, 0);
    x1 = std::min<i64>(x1, kPageWidth);
    if (x0 < x1 && !coverage_->Hides(static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1)))
      AddOpenRuns(y, x0, x1);
  }
  void Flush() {}

 private:
  // Out of line: once the front shapes are down, most spans are hidden and never get here.
  [[gnu::noinline]] void AddOpenRuns(i64 y, i64 x0, i64 x1) {
    uint8_t* row = mem_ + y * kPageWidth;
    const Bytes16 color = color_;
    coverage_->Cover(static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1),
                     [row, color](int a, int b) { FillRun(row + a, color, static_cast<size_t>(b - a)); });
  }

  uint8_t* mem_;
  Bytes16 color_;
  PageCoverage* coverage_;
};

// ceil(n / d) for d > 0, with the remainder e = q * d - n in [0, d).
template <typename Int>
i64 CeilDivIn(Int n, i64 d, i64* e) {
  Int q = n / d;
  if (n % d != 0 && n > 0) q++;
  *e = static_cast<i64>(q * d - n);
  return static_cast<i64>(q);
}

// On the page, products stay far inside 64 bits; only huge coordinates need 128.
bool FitsIn62Bits(i128 n) { return n >= -(i128{1} << 62) && n <= (i128{1} << 62); }

i64 CeilDiv(i128 n, i64 d, i64* e) {
  return FitsIn62Bits(n) ? CeilDivIn(static_cast<i64>(n), d, e) : CeilDivIn(n, d, e);
}

// Walks one triangle edge down the scanlines, giving ceil of its exact x on each one.
// Pixels with x >= that value are right of (or on) the edge.
class EdgeWalker {
 public:
  EdgeWalker() = default;
  // Edge from (xa, ya) to (xb, yb) with ya < yb, started at scanline y.
  EdgeWalker(i64 xa, i64 ya, i64 xb, i64 yb, i64 y) : dy_(yb - ya) {
    const i64 dx = xb - xa;
    step_ = dx / dy_;
    step_rem_ = dx % dy_;
    if (step_rem_ < 0) {  // floor division, so that the remainder is in [0, dy)
      step_--;
      step_rem_ += dy_;
    }
    x_ = xa + CeilDiv(static_cast<i128>(y - ya) * dx, dy_, &err_);
  }
  i64 x() const { return x_; }
  // Without a branch: on slanted edges the carry comes at no pattern a predictor learns.
  void Next() {
    err_ -= step_rem_;
    const i64 borrow = err_ >> 63;  // -1 when the remainder went below zero, else 0
    x_ += step_ - borrow;
    err_ += borrow & dy_;
  }

 private:
  i64 dy_ = 1, step_ = 0, step_rem_ = 0, x_ = 0, err_ = 0;
};

// Corners within this far of the origin (in both coordinates) let an edge be walked in
// fixed point, exactly: see FixedEdgeWalker.
constexpr i64 kFixedWalkLimit = i64{1} << 20;

bool WithinFixedWalkLimit(i64 v) { return v >= -kFixedWalkLimit && v <= kFixedWalkLimit; }

// floor(n / d) and ceil(n / d) for d > 0.
i64 FloorQuotient(i64 n, i64 d) {
  const i64 q = n / d;
  return n % d < 0 ? q - 1 : q;
}
i64 CeilQuotient(i64 n, i64 d) { return -FloorQuotient(-n, d); }

// The same x as EdgeWalker on every scanline, stepped by one addition. The edge's
// ceil(x) is floor(u) for u = (exact x) + (dy - 1) / dy, a fraction over dy whose distance
// below the next integer is at least 1 / dy. u and its step are kept in 32.32 fixed point,
// both at or above their exact values, the step by less than 2^-32; so after n steps the
// value is above u by at most e + n / 2^32, where e is how far above u it started, and floor
// gives the exact ceil while that stays below 1 / dy. For corners within kFixedWalkLimit
// dy <= 2^21, and a walk stays on the page's rows (n < 240):
// - started at the top corner (the common case), u = xa + 1 - 1 / dy is taken as
//   xa + 1 - 2^-k for the least 2^k >= dy, no division: e = 1 / dy - 2^-k, and n / 2^32 < 2^-k
//   holds for k <= 21 (240 < 2^11);
// - started lower, u is rounded up to 32.32 by a division: e < 2^-32, and (n + 1) / 2^32
//   <= 2^-21 <= 1 / dy.
// Every product fits in 64 bits.
class FixedEdgeWalker {
 public:
  FixedEdgeWalker() = default;
  // Inlined: out of line, the three calls a triangle makes cost the fill of small triangles
  // a few per cent of its speed.
  [[gnu::always_inline]] FixedEdgeWalker(i64 xa, i64 ya, i64 xb, i64 yb, i64 y) {
    const i64 dy = yb - ya, dx = xb - xa;
    step_ = CeilQuotient(dx * kOne, dy);
    if (y == ya) {
      const int k = std::bit_width(static_cast<uint64_t>(dy - 1));
      u_ = (xa + 1) * kOne - (kOne >> k);
      return;
    }
    // u at row y is xa + t / dy; rounded up to 32.32 in one division where t * 2^32 fits.
    const i64 t = (y - ya) * dx + dy - 1;
    if (t > -kOne / 2 && t < kOne / 2) {
      u_ = xa * kOne + CeilQuotient(t * kOne, dy);
    } else {
      const i64 q = FloorQuotient(t, dy), r = t - q * dy;
      u_ = (xa + q) * kOne + CeilQuotient(r * kOne, dy);
    }
  }
  i64 x() const { return u_ >> 32; }  // floor, the shift being arithmetic
  void Next() { u_ += step_; }

 private:
  static constexpr i64 kOne = i64{1} << 32;
  i64 u_ = 0, step_ = 0;
};

// Fills scanlines [y_begin, y_end) between two edges, left one inclusive, right exclusive.
// All state is stepped in local copies, which the compiler keeps in registers across the
// fills.
template <typename Filler, typename Walker>
void FillBetween(Filler& filler, Walker& left_edge, Walker& right_edge, i64 y_begin, i64 y_end) {
  Filler fill = filler;
  Walker left = left_edge, right = right_edge;
  for (i64 y = y_begin; y < y_end; y++) {
    fill.Add(y, left.x(), right.x());
    left.Next();
    right.Next();
  }
  filler = fill;
  left_edge = left;
  right_edge = right;
}

// The same for spans on the page's columns, the commonest: the row's start is stepped along
// with the edges rather than worked out from y on each row. Started on a cache line: the
// triangle fills lost a sixth of their speed when code added elsewhere shifted this loop.
template <typename Walker>
[[gnu::aligned(64)]] void FillBetween(InsideSpanFiller& filler, Walker& left_edge, Walker& right_edge,
                                      i64 y_begin, i64 y_end) {
  const InsideSpanFiller fill = filler;
  Walker left = left_edge, right = right_edge;
  uint8_t* row = fill.Row(y_begin);
  for (i64 rows = y_end - y_begin; rows > 0; rows--, row += kPageWidth) {
    fill.AddOnRow(row, left.x(), right.x());
    left.Next();
    right.Next();
  }
  left_edge = left;
  right_edge = right;
}

// An edge from its top end (xa, ya) down to (xb, yb), ya < yb.
struct Edge {
  i64 xa, ya, xb, yb;
};

// Fans longer than this are filled triangle by triangle.
constexpr int kMaxScanCorners = 64;

// An outline that every row crosses in one span, split into its two chains of edges, each
// listed top to bottom: the one left of the inside and the one right of it.
struct ChainOutline {
  Edge left[kMaxScanCorners], right[kMaxScanCorners];
  int left_count = 0, right_count = 0;
};

int Sign(i128 v) { return (v > 0) - (v < 0); }
int Sign(i64 v) { return (v > 0) - (v < 0); }

// The corners with repeats dropped, closing ones too, into vx, vy; returns their count.
int DistinctCorners(const int* xs, const int* ys, int n, i64* vx, i64* vy) {
  int m = 0;
  for (int i = 0; i < n; i++) {
    if (m > 0 && xs[i] == vx[m - 1] && ys[i] == vy[m - 1]) continue;
    vx[m] = xs[i];
    vy[m] = ys[i];
    m++;
  }
  while (m > 1 && vx[m - 1] == vx[0] && vy[m - 1] == vy[0]) m--;
  return m;
}

// The sign every turn of the outline shares, straight runs aside, or 0 when it does not
// turn one way: spikes, concave or flat outlines. Products in Wide: 64 bits hold them for
// corners within the fixed walk limit, the common case, where 128-bit products cost more.
template <typename Wide>
int ConvexTurn(const i64* vx, const i64* vy, int m) {
  int turn = 0;
  for (int i = 0; i < m; i++) {
    const int a = i == 0 ? m - 1 : i - 1, b = i, c = i + 1 == m ? 0 : i + 1;
    const Wide ix = vx[b] - vx[a], iy = vy[b] - vy[a], ox = vx[c] - vx[b], oy = vy[c] - vy[b];
    const int s = Sign(ix * oy - iy * ox);
    if (s == 0) {
      if (ix * ox + iy * oy < 0) return 0;  // doubles back on itself
      continue;
    }
    if (turn != 0 && s != turn) return 0;
    turn = s;
  }
  return turn;
}

// True, with the chains, when the outline of m >= 3 distinct corners, wound the way turn
// says, runs down in one run of edges and back up in one run, horizontal edges aside; a star,
// a loop or a dent that goes up and down again needs more runs and fails the walk.
bool SplitIntoChains(const i64* vx, const i64* vy, int m, int turn, ChainOutline* out) {
  auto next = [m](int i) { return i + 1 == m ? 0 : i + 1; };
  int first_down = -1, last_dir = 0;
  for (int pass = 0; pass < 2 && first_down < 0; pass++)
    for (int i = 0; i < m && first_down < 0; i++) {
      const int dir = Sign(vy[next(i)] - vy[i]);
      if (dir == 0) continue;
      if (dir > 0 && last_dir < 0) first_down = i;
      last_dir = dir;
    }
  if (first_down < 0) return false;

  // Going down the outline turns from the inside one way: with positive turns (clockwise
  // on the page, y pointing down) the inside is on the left of the downward run.
  Edge* down = turn > 0 ? out->right : out->left;
  Edge* up = turn > 0 ? out->left : out->right;
  int& down_count = turn > 0 ? out->right_count : out->left_count;
  int& up_count = turn > 0 ? out->left_count : out->right_count;
  down_count = up_count = 0;
  int i = first_down, steps = 0;
  for (; steps < m && vy[next(i)] >= vy[i]; steps++, i = next(i))
    if (vy[next(i)] > vy[i]) down[down_count++] = {vx[i], vy[i], vx[next(i)], vy[next(i)]};
  for (; steps < m && vy[next(i)] <= vy[i]; steps++, i = next(i))
    if (vy[next(i)] < vy[i]) up[up_count++] = {vx[next(i)], vy[next(i)], vx[i], vy[i]};
  std::reverse(up, up + up_count);
  return steps == m;
}

bool WithinFixedWalkLimit(const i64* vx, const i64* vy, int m) {
  for (int i = 0; i < m; i++)
    if (!WithinFixedWalkLimit(vx[i]) || !WithinFixedWalkLimit(vy[i])) return false;
  return true;
}

// True, with the chains, when the corners turn one way at every corner that is not on a
// straight run and wind once around: a convex polygon, which its fan fills exactly. *fixed
// tells whether every corner lies within the fixed walk limit.
bool SplitConvexOutline(const int* xs, const int* ys, int n, ChainOutline* out, bool* fixed) {
  if (n > kMaxScanCorners) return false;
  i64 vx[kMaxScanCorners], vy[kMaxScanCorners];
  const int m = DistinctCorners(xs, ys, n, vx, vy);
  if (m < 3) return false;
  *fixed = WithinFixedWalkLimit(vx, vy, m);
  const int turn = *fixed ? ConvexTurn<i64>(vx, vy, m) : ConvexTurn<i128>(vx, vy, m);
  return turn != 0 && SplitIntoChains(vx, vy, m, turn, out);
}

// Fills an outline in one pass, one span per row between its two chains; the edge walkers
// give the same exact x as in each fan triangle, so the pixels are the same.
template <typename Filler, typename Walker>
void WalkChainOutline(const FillTarget& target, const ChainOutline& outline) {
  const Edge* left = outline.left;
  const Edge* right = outline.right;
  const Edge* left_end = left + outline.left_count;
  const Edge* right_end = right + outline.right_count;
  const i64 y_begin = std::max<i64>(left->ya, target.rows_begin);
  const i64 y_end = std::min<i64>(left_end[-1].yb, target.rows_end);
  if (y_begin >= y_end) return;
  while (left->yb <= y_begin) left++;
  while (right->yb <= y_begin) right++;
  Walker lw(left->xa, left->ya, left->xb, left->yb, y_begin);
  Walker rw(right->xa, right->ya, right->xb, right->yb, y_begin);
  Filler fill(target);
  for (i64 y = y_begin;;) {
    const i64 stop = std::min({left->yb, right->yb, y_end});
    FillBetween(fill, lw, rw, y, stop);
    y = stop;
    if (y >= y_end) break;
    if (left->yb == y && ++left < left_end) lw = Walker(left->xa, left->ya, left->xb, left->yb, y);
    if (right->yb == y && ++right < right_end) rw = Walker(right->xa, right->ya, right->xb, right->yb, y);
    if (left == left_end || right == right_end) break;  // both chains end on the bottom row
  }
  fill.Flush();
}

bool WithinFixedWalkLimit(const Edge* edges, int count) {
  for (int i = 0; i < count; i++)
    if (!WithinFixedWalkLimit(edges[i].xa) || !WithinFixedWalkLimit(edges[i].ya) ||
        !WithinFixedWalkLimit(edges[i].xb) || !WithinFixedWalkLimit(edges[i].yb))
      return false;
  return true;
}

template <typename Filler>
void FillChainOutline(const FillTarget& target, const ChainOutline& outline) {
  if (WithinFixedWalkLimit(outline.left, outline.left_count) &&
      WithinFixedWalkLimit(outline.right, outline.right_count))
    WalkChainOutline<Filler, FixedEdgeWalker>(target, outline);
  else WalkChainOutline<Filler, EdgeWalker>(target, outline);
}

// The end of the longest run of the fan's triangles (0, j + 1, j + 2), j from first on, that
// all turn the same way, none of them flat, and together sweep less than a full turn around
// corner 0. Such triangles tile the polygon of their corners without overlap (each lies in its
// own wedge around corner 0), so filling that outline by the same rule gives exactly their
// pixels. A convex outline whose corners were rounded into small dents is one run, or a few
// when a dent turns a triangle inside out. The end is first + 1 when the first one is flat;
// *turn is the way the run's triangles, and so its outline, wind.
int TilingRunEnd(const int* xs, const int* ys, int n, int first, int* turn_out) {
  auto cross = [&](int a, int b) {
    return Sign(static_cast<i128>(i64{xs[a]} - xs[0]) * (i64{ys[b]} - ys[0]) -
                static_cast<i128>(i64{ys[a]} - ys[0]) * (i64{xs[b]} - xs[0]));
  };
  const int a = first + 1;  // the run's first corner after corner 0
  const int turn = cross(a, a + 1);
  *turn_out = turn;
  if (turn == 0) return first + 1;
  bool past_half_turn = false;  // the wedges have swept past the half turn from corner a
  int c = a + 1;
  for (; c < n; c++) {
    if (cross(c - 1, c) != turn) break;
    const int side = cross(a, c) * turn;
    if (side > 0 && past_half_turn) break;  // came round to corner a again
    if (side <= 0) {
      if (side == 0 && past_half_turn) break;  // a full turn
      past_half_turn = true;
    }
  }
  return c - 2;  // triangle c - 2, the one with corners c - 1 and c, broke the run
}

// Fills a simple outline row by row: on each row the edges crossing it, sorted, bound its
// spans in pairs, each from the left edge's exact x (inclusive) to the right one's (exclusive).
template <typename Filler>
void FillOutline(const FillTarget& target, const i64* xs, const i64* ys, int n) {
  Edge edges[kMaxScanCorners];
  int count = 0;
  for (int i = 0; i < n; i++) {
    const int j = i + 1 == n ? 0 : i + 1;
    if (ys[i] == ys[j]) continue;
    edges[count++] = ys[i] < ys[j] ? Edge{xs[i], ys[i], xs[j], ys[j]} : Edge{xs[j], ys[j], xs[i], ys[i]};
  }
  std::sort(edges, edges + count, [](const Edge& a, const Edge& b) { return a.ya < b.ya; });
  i64 y_end = 0;
  for (int i = 0; i < count; i++) y_end = std::max(y_end, edges[i].yb);
  const i64 y_begin = std::max<i64>(count ? edges[0].ya : 0, target.rows_begin);
  y_end = std::min<i64>(y_end, target.rows_end);
  struct Active {
    EdgeWalker walker;
    i64 yb;
  };
  Active active[kMaxScanCorners];
  int active_count = 0, next = 0;
  i64 next_change = y_begin;  // the first row at which an edge starts or ends
  Filler fill(target);
  for (i64 y = y_begin; y < y_end; y++) {
    if (y >= next_change) {
      int kept = 0;
      for (int i = 0; i < active_count; i++)
        if (active[i].yb > y) active[kept++] = active[i];
      active_count = kept;
      for (; next < count && edges[next].ya <= y; next++)
        if (edges[next].yb > y)
          active[active_count++] = {
              EdgeWalker(edges[next].xa, edges[next].ya, edges[next].xb, edges[next].yb, y), edges[next].yb};
      next_change = next < count ? edges[next].ya : y_end;
      for (int i = 0; i < active_count; i++) next_change = std::min(next_change, active[i].yb);
    }
    i64 x[kMaxScanCorners];
    for (int i = 0; i < active_count; i++) {
      i64 v = active[i].walker.x();
      int k = i;
      for (; k > 0 && x[k - 1] > v; k--) x[k] = x[k - 1];
      x[k] = v;
    }
    for (int i = 0; i + 1 < active_count; i += 2) fill.Add(y, x[i], x[i + 1]);
    for (int i = 0; i < active_count; i++) active[i].walker.Next();
  }
  fill.Flush();
}

// Fills the rows [y_begin, y_end) of the triangle with corners (xt, yt), (xm, ym), (xb, yb),
// top to bottom, its middle corner on the side middle_on_left says.
template <typename Filler, typename Walker>
void WalkTriangle(const FillTarget& target, i64 xt, i64 yt, i64 xm, i64 ym, i64 xb, i64 yb,
                  bool middle_on_left, i64 y_begin, i64 y_end) {
  Walker longest(xt, yt, xb, yb, y_begin);
  Filler fill(target);
  // Each part's edges picked by address rather than by a branch, which the triangles' sides
  // would mispredict.
  Walker side;
  Walker& left = middle_on_left ? side : longest;
  Walker& right = middle_on_left ? longest : side;

  // Upper part, between the top and the middle corner.
  const i64 upper_end = std::min(ym, y_end);
  if (y_begin < upper_end) {
    side = Walker(xt, yt, xm, ym, y_begin);
    FillBetween(fill, left, right, y_begin, upper_end);
  }
  // Lower part, between the middle and the bottom corner.
  const i64 lower_begin = std::max(ym, y_begin);
  if (lower_begin < y_end) {
    side = Walker(xm, ym, xb, yb, lower_begin);
    FillBetween(fill, left, right, lower_begin, y_end);
  }
  fill.Flush();
}

// Puts corners a and b in order of y, by selects rather than a branch: a triangle's corners
// come in no order a predictor learns.
void OrderByY(i64* ax, i64* ay, i64* bx, i64* by) {
  const bool swap = *by < *ay;
  const i64 x0 = *ax, y0 = *ay, x1 = *bx, y1 = *by;
  *ax = swap ? x1 : x0, *ay = swap ? y1 : y0;
  *bx = swap ? x0 : x1, *by = swap ? y0 : y1;
}

template <typename Filler>
void FillTriangleWith(const FillTarget& target, int x0, int y0, int x1, int y1, int x2, int y2) {
  i64 xt = x0, yt = y0, xm = x1, ym = y1, xb = x2, yb = y2;
  // Top to bottom.
  OrderByY(&xt, &yt, &xm, &ym);
  OrderByY(&xm, &ym, &xb, &yb);
  OrderByY(&xt, &yt, &xm, &ym);

  const bool fixed = WithinFixedWalkLimit(xt) && WithinFixedWalkLimit(xm) && WithinFixedWalkLimit(xb) &&
                     WithinFixedWalkLimit(yt) && WithinFixedWalkLimit(yb);
  // Within the fixed walk limit the products fit in 64 bits.
  const int turn =
      fixed ? Sign((xb - xt) * (ym - yt) - (xm - xt) * (yb - yt))
            : Sign(static_cast<i128>(xb - xt) * (ym - yt) - static_cast<i128>(xm - xt) * (yb - yt));
  if (turn == 0) return;  // no area, no interior points
  const bool middle_on_left = turn > 0;

  const i64 y_begin = std::max<i64>(yt, target.rows_begin), y_end = std::min<i64>(yb, target.rows_end);
  if (y_begin >= y_end) return;
  if (fixed)
    WalkTriangle<Filler, FixedEdgeWalker>(target, xt, yt, xm, ym, xb, yb, middle_on_left, y_begin, y_end);
  else WalkTriangle<Filler, EdgeWalker>(target, xt, yt, xm, ym, xb, yb, middle_on_left, y_begin, y_end);
}

template <typename Filler>
void FillFanWith(const FillTarget& target, const int* xs, const int* ys, int n) {
  if (n < 3) return;
  ChainOutline outline;
  bool fixed = false;
  if (SplitConvexOutline(xs, ys, n, &outline, &fixed)) {
    if (fixed) WalkChainOutline<Filler, FixedEdgeWalker>(target, outline);
    else WalkChainOutline<Filler, EdgeWalker>(target, outline);
    return;
  }
  if (n > kMaxScanCorners) {
    for (int j = 0; j + 2 < n; j++)
      FillTriangleWith<Filler>(target, xs[0], ys[0], xs[j + 1], ys[j + 1], xs[j + 2], ys[j + 2]);
    return;
  }
  for (int j = 0; j + 2 < n;) {
    int turn = 0;
    const int end = TilingRunEnd(xs, ys, n, j, &turn);
    if (end - j == 1) {
      FillTriangleWith<Filler>(target, xs[0], ys[0], xs[j + 1], ys[j + 1], xs[j + 2], ys[j + 2]);
    } else {
      // The run's outline: corner 0 and the corners j + 1 to end + 1, none repeated (a repeat
      // would make a flat triangle, which ends a run). It is simple, so where every row crosses
      // it once its two chains bound it exactly as the spans of the general fill do.
      i64 vx[kMaxScanCorners], vy[kMaxScanCorners];
      vx[0] = xs[0];
      vy[0] = ys[0];
      const int count = end - j + 2;
      std::copy(xs + j + 1, xs + end + 2, vx + 1);
      std::copy(ys + j + 1, ys + end + 2, vy + 1);
      ChainOutline chains;
      if (SplitIntoChains(vx, vy, count, turn, &chains)) FillChainOutline<Filler>(target, chains);
      else FillOutline<Filler>(target, vx, vy, count);
    }
    j = end;
  }
}

}  // namespace

void FillRect(uint8_t* page, uint8_t color, int x0, int y0, int x1, int y1) {
  SpanFiller fill({page, color});
  const i64 top = std::max(y0, 0), bottom = std::min(y1, kPageHeight);
  for (i64 y = top; y < bottom; y++) fill.Add(y, x0, x1);
  fill.Flush();
}

// The shapes' fills are built once for each way of writing spans (through the coverage map,
// unclipped for a shape on the page's columns, clipped), so that each keeps its tight row loop.
void FillTriangle(const FillTarget& target, int x0, int y0, int x1, int y1, int x2, int y2) {
  const bool inside = std::min({x0, x1, x2}) >= 0 && std::max({x0, x1, x2}) <= kPageWidth;
  if (target.coverage) FillTriangleWith<OpenSpanFiller>(target, x0, y0, x1, y1, x2, y2);
  else if (inside) FillTriangleWith<InsideSpanFiller>(target, x0, y0, x1, y1, x2, y2);
  else FillTriangleWith<SpanFiller>(target, x0, y0, x1, y1, x2, y2);
}

void FillFan(const FillTarget& target, const int* xs, const int* ys, int n) {
  if (target.coverage) FillFanWith<OpenSpanFiller>(target, xs, ys, n);
  else if (n > 0 && *std::min_element(xs, xs + n) >= 0 && *std::max_element(xs, xs + n) <= kPageWidth)
    FillFanWith<InsideSpanFiller>(target, xs, ys, n);
  else FillFanWith<SpanFiller>(target, xs, ys, n);
}

void DrawLine(uint8_t* mem, uint8_t c, int x0, int y0, int x1, int y1) {
  // Level and upright lines, such as the panel's frame, are runs of one row or column.
  if (y0 == y1) {
    if (y0 < 0 || y0 >= kPageHeight) return;
    const i64 from = std::max<i64>(std::min(x0, x1), 0), to = std::min<i64>(std::max(x0, x1), kPageWidth - 1);
    if (from <= to) FillBytes(mem + i64{y0} * kPageWidth + from, c, static_cast<size_t>(to - from + 1));
    return;
  }
  if (x0 == x1) {
    if (x0 < 0 || x0 >= kPageWidth) return;
    const i64 from = std::max<i64>(std::min(y0, y1), 0),
              to = std::min<i64>(std::max(y0, y1), kPageHeight - 1);
    for (i64 y = from; y <= to; y++) mem[y * kPageWidth + x0] = c;
    return;
  }
  const bool x_major = std::abs(i64{x1} - x0) >= std::abs(i64{y1} - y0);
  // Walk the major axis upward, so a line and its reverse give the same pixels.
  i64 a0 = x_major ? x0 : y0, b0 = x_major ? y0 : x0;
  i64 a1 = x_major ? x1 : y1, b1 = x_major ? y1 : x1;
  if (a1 < a0) {
    std::swap(a0, a1);
    std::swap(b0, b1);
  }
  const i64 da = a1 - a0, db = std::abs(b1 - b0), sb = b1 < b0 ? -1 : 1;
  const i64 a_limit = x_major ? kPageWidth : kPageHeight;
  const i64 b_limit = x_major ? kPageHeight : kPageWidth;
  // Steps i of the major axis that fall inside the page: at most 320 of them.
  const i64 i_begin = std::max<i64>(0, -a0);
  const i64 i_end = std::min<i64>(da, a_limit - 1 - a0);
  if (i_begin > i_end) return;
  // Minor offset at step i: i * db / da rounded to nearest (ties away from the start),
  // that is floor((2 i db + da) / (2 da)), kept as quotient and remainder.
  const i64 den = 2 * std::max<i64>(da, 1);
  const i128 num0 = static_cast<i128>(2) * i_begin * db + da;
  i64 minor, rem;
  if (FitsIn62Bits(num0)) {
    minor = static_cast<i64>(num0) / den;
    rem = static_cast<i64>(num0) % den;
  } else {
    minor = static_cast<i64>(num0 / den);
    rem = static_cast<i64>(num0 % den);
  }
  for (i64 i = i_begin; i <= i_end; i++) {
    const i64 a = a0 + i, b = b0 + sb * minor;
    if (b >= 0 && b < b_limit) {
      const i64 px = x_major ? a : b, py = x_major ? b : a;
      mem[py * kPageWidth + px] = c;
    }
    rem += 2 * db;
    if (rem >= den) {
      minor++;
      rem -= den;
    }
  }
}
