#include "geometry/visibility.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "state/state.h"

namespace {

// Mean of the nearest and farthest vertex depth; vertices outside the dot slots do not count.
int PolygonDistance(const PolygonTYPE& polygon) {
  const int n = std::min(polygon.NumOfVertices, kMaxVertices);
  // By min and max, not by branches on each depth, which the predictor cannot foresee.
  int minz = INT_MAX, maxz = INT_MIN;
  for (int v = 0; v < n; v++) {
    if (!IsDotSlot(polygon.vertex[v])) continue;
    const int z = DotObject[polygon.vertex[v]].sz;
    minz = std::min(minz, z);
    maxz = std::max(maxz, z);
  }
  return minz > maxz ? 0 : (minz + maxz) / 2;  // no vertex among the dots: 0
}

// Counter-clockwise on the screen (rows grow downward) means facing the eye. The products
// are taken at 64 bits: screen differences of 16-bit positions overflow 32 bits.
int FacesEye(const PolygonTYPE& polygon) {
  if (polygon.NumOfVertices < 3) return 0;
  for (int k = 0; k < 3; k++)
    if (!IsDotSlot(polygon.vertex[k])) return 0;
  const DotTYPE& d0 = DotObject[polygon.vertex[0]];
  const DotTYPE& d1 = DotObject[polygon.vertex[1]];
  const DotTYPE& d2 = DotObject[polygon.vertex[2]];
  const int64_t v0x = d0.sx, v0y = d0.sy, v1x = d1.sx, v1y = d1.sy, v2x = d2.sx, v2y = d2.sy;
  return (v1x - v0x) * (v2y - v0y) < (v1y - v0y) * (v2x - v0x) ? 1 : 0;
}

// glibc's qsort is a stable merge sort at these sizes: from the index order it gives the order
// by distance, then index, and a list already in that order comes back as it went in. So a
// list put in that order from the frame before is already what qsort would leave, and is not
// handed to it: in the window a frame comes a sixtieth of a second after the one before, and by
// then qsort's merge sort, its buffer and its calls to the comparison are out of the caches.
#ifdef __GLIBC__
constexpr bool kQsortIsStable = true;
#else
constexpr bool kQsortIsStable = false;
#endif

// The order of the frame before: while the object turns, nearly this frame's.
int previous_order[kMaxPolygons];
int previous_count = -1;

bool DrawnBefore(int a, int b) {
  const int da = Polygon[a].distance, db = Polygon[b].distance;
  return da < db || (da == db && a < b);
}

// The list put in the order by distance, then index, from the frame before's by insertion;
// false, the list left as it is, when there is none of the same length or that takes many moves.
bool OrderFromPreviousFrame() {
  const int n = NumOfPolygons;
  if (n < 2 || n != previous_count) return false;
  for (int i = 0; i < n; i++) PolygonOrderList[i] = previous_order[i];
  int moves_left = 4 * n;  // a big turn reorders much: the merge sort is then the cheaper way
  for (int i = 1; i < n; i++) {
    const int p = PolygonOrderList[i];
    int j = i;
    for (; j > 0 && DrawnBefore(p, PolygonOrderList[j - 1]); j--)
      PolygonOrderList[j] = PolygonOrderList[j - 1];
    PolygonOrderList[j] = p;
    moves_left -= i - j;
    if (moves_left < 0) return false;
  }
  return true;
}

}  // namespace

void SortPolygons() {
  for (int i = 0; i < NumOfPolygons; i++) Polygon[i].distance = PolygonDistance(Polygon[i]);
  const bool in_order = kQsortIsStable && OrderFromPreviousFrame();
  if (!in_order) {
    for (int i = 0; i < NumOfPolygons; i++) PolygonOrderList[i] = i;
    if (NumOfPolygons > 0) std::qsort(PolygonOrderList, NumOfPolygons, sizeof(int), ComparePolygons);
  }
  if (kQsortIsStable) {
    previous_count = std::clamp(NumOfPolygons, 0, kMaxPolygons);
    for (int i = 0; i < previous_count; i++) previous_order[i] = PolygonOrderList[i];
  }
}

int ComparePolygons(const void* a, const void* b) {
  const int da = Polygon[*static_cast<const int*>(a)].distance;
  const int db = Polygon[*static_cast<const int*>(b)].distance;
  if (da < db) return -1;
  if (da > db) return 1;
  return 0;
}

void CheckForVisibility() {
  for (int i = 0; i < NumOfPolygons; i++) Polygon[i].visible = FacesEye(Polygon[i]);
}
