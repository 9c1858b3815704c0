#include "platform/pending_fills.h"

#include <algorithm>

#include "platform/machine.h"
#include "platform/page_coverage.h"
#include "platform/raster.h"

namespace {

constexpr int kMaxShapes = 1024;
constexpr int kMaxCorners = 16384;

struct Shape {
  PendingShape kind;
  uint8_t color;
  int first, count;  // its corners in the corner arrays
};

Shape shapes[kMaxShapes];
int shape_count = 0;
int xs_held[kMaxCorners], ys_held[kMaxCorners];
int corner_count = 0;
unsigned held_page = 0;  // the page every held shape is for
PageCoverage coverage;

void Fill(const FillTarget& target, const Shape& shape) {
  const int* xs = xs_held + shape.first;
  const int* ys = ys_held + shape.first;
  if (shape.kind == PendingShape::kTriangle) FillTriangle(target, xs[0], ys[0], xs[1], ys[1], xs[2], ys[2]);
  else FillFan(target, xs, ys, shape.count);
}

// Whether a shape may reach a row the shapes in front of it left open.
bool MayShow(const Shape& shape) {
  const int* ys = ys_held + shape.first;
  const int* xs = xs_held + shape.first;
  const auto [top, bottom] = std::minmax_element(ys, ys + shape.count);
  const auto [left, right] = std::minmax_element(xs, xs + shape.count);
  const int right_end = *right < kPageWidth ? *right + 1 : kPageWidth;  // pixels lie left of it
  return coverage.AnyOpen(*top, *bottom) && !coverage.HidesBox(*left, *top, right_end, *bottom);
}

}  // namespace

void QueueFill(unsigned page_offs, uint8_t color, PendingShape shape, const int* xs, const int* ys, int n) {
  if (shape_count > 0 && (page_offs != held_page || shape_count == kMaxShapes || corner_count + n > kMaxCorners))
    WritePendingFills();
  if (n > kMaxCorners) {  // more corners than the store holds: drawn at once, in order
    if (uint8_t* mem = PageMemoryAsIs(page_offs)) FillFan({mem, color}, xs, ys, n);
    return;
  }
  held_page = page_offs;
  shapes[shape_count++] = {shape, color, corner_count, n};
  std::copy(xs, xs + n, xs_held + corner_count);
  std::copy(ys, ys + n, ys_held + corner_count);
  corner_count += n;
}

void WritePendingFills() {
  if (shape_count == 0) return;
  uint8_t* mem = PageMemoryAsIs(held_page);
  const int count = shape_count;
  shape_count = corner_count = 0;
  if (!mem) return;
  if (count == 1) {
    Fill({mem, shapes[0].color}, shapes[0]);
    return;
  }
  // Front to back: the last shape drawn is the one seen wherever it lies.
  coverage.Clear();
  for (int i = count - 1; i >= 0 && !coverage.AllFull(); i--)
    if (MayShow(shapes[i])) Fill({mem, shapes[i].color, &coverage}, shapes[i]);
}

void DropPendingFills() { shape_count = corner_count = 0; }
