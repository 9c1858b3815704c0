#include "platform/machine/pending_fills.h"

#include <algorithm>
#include <cstdint>

#include "platform/machine/page_coverage.h"
#include "platform/machine/raster.h"
#include "platform/machine/video_memory.h"

namespace {

constexpr int kMaxShapes = 1024;
constexpr int kMaxCorners = 16384;
// Below this much overdraw (the shapes' boxes on the page against the page's own size)
// writing them in order costs less than keeping the map of painted pixels.
constexpr int64_t kFrontToBackArea = 2 * int64_t{kPageSize};

struct Shape {
  PendingShape kind;
  uint8_t color;
  int first, count;              // its corners in the corner arrays
  int left, top, right, bottom;  // its box on the page, [left, right) x [top, bottom), once set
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

// The box of the pixels a shape can reach, clipped to the page: every pixel lies at or right
// of the leftmost corner and left of one past the rightmost, on rows from the top corner's
// down to (not including) the bottom corner's.
// By min and max rather than minmax_element, whose branches a triangle's random corners
// mispredict.
void SetBox(Shape& shape, const int* xs, const int* ys, int n) {
  int left = xs[0], right = xs[0], top = ys[0], bottom = ys[0];
  for (int i = 1; i < n; i++) {
    left = std::min(left, xs[i]), right = std::max(right, xs[i]);
    top = std::min(top, ys[i]), bottom = std::max(bottom, ys[i]);
  }
  shape.left = std::clamp(left, 0, kPageWidth);
  shape.right = std::clamp(right, -1, kPageWidth - 1) + 1;
  shape.top = std::clamp(top, 0, kPageHeight);
  shape.bottom = std::clamp(bottom, 0, kPageHeight);
}

int64_t Area(const Shape& shape) {
  return int64_t{std::max(0, shape.right - shape.left)} * std::max(0, shape.bottom - shape.top);
}

// Sets the held shapes' boxes and sums them. Only several shapes need them, to choose the
// order and then to skip hidden rows, so a shape held alone is written without them.
int64_t HeldArea() {
  int64_t area = 0;
  for (int i = 0; i < shape_count; i++) {
    Shape& shape = shapes[i];
    SetBox(shape, xs_held + shape.first, ys_held + shape.first, shape.count);
    area += Area(shape);
  }
  return area;
}

// The rows on which a shape may show, narrowed to those where the shapes in front of it
// left some of its box open; false when there are none.
bool OpenRows(const Shape& shape, int* rows_begin, int* rows_end) {
  *rows_begin = shape.top;
  *rows_end = shape.bottom;
  return shape.left < shape.right && coverage.NarrowToOpenRows(shape.left, shape.right, rows_begin, rows_end);
}

}  // namespace

void QueueFill(unsigned page_offs, uint8_t color, PendingShape shape, const int* xs, const int* ys, int n) {
  if (shape_count > 0 &&
      (page_offs != held_page || shape_count == kMaxShapes || corner_count + n > kMaxCorners))
    WritePendingFills();
  if (n > kMaxCorners) {  // more corners than the store holds: drawn at once, in order
    if (uint8_t* mem = PageMemoryAsIs(page_offs)) FillFan({mem, color}, xs, ys, n);
    return;
  }
  held_page = page_offs;
  shapes[shape_count++] = {shape, color, corner_count, n, 0, 0, 0, 0};
  // A plain loop, not std::copy: that is a memmove call, dear for a triangle's three corners.
  int* const to_x = xs_held + corner_count;
  int* const to_y = ys_held + corner_count;
  for (int i = 0; i < n; i++) to_x[i] = xs[i], to_y[i] = ys[i];
  corner_count += n;
}

void WritePendingFills() {
  if (shape_count == 0) return;
  uint8_t* mem = PageMemoryAsIs(held_page);
  const int count = shape_count;
  const bool front_to_back = count > 1 && HeldArea() > kFrontToBackArea;
  DropPendingFills();
  if (!mem) return;
  if (!front_to_back) {
    for (int i = 0; i < count; i++) Fill({mem, shapes[i].color}, shapes[i]);
    return;
  }
  // Front to back: the last shape drawn is the one seen wherever it lies.
  coverage.Clear();
  for (int i = count - 1; i >= 0 && !coverage.AllFull(); i--) {
    int rows_begin, rows_end;
    if (OpenRows(shapes[i], &rows_begin, &rows_end))
      Fill({mem, shapes[i].color, &coverage, rows_begin, rows_end}, shapes[i]);
  }
}

void DropPendingFills() { shape_count = corner_count = 0; }
