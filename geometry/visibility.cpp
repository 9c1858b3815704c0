#include "geometry/visibility.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "state/state.h"

namespace {

// Mean of the nearest and farthest vertex depth; vertices outside the dot slots do not count.
int PolygonDistance(const PolygonTYPE& polygon) {
  const int n = std::min(polygon.NumOfVertices, kMaxVertices);
  bool any = false;
  int minz = 0, maxz = 0;
  for (int v = 0; v < n; v++) {
    if (!IsDotSlot(polygon.vertex[v])) continue;
    const int z = DotObject[polygon.vertex[v]].sz;
    if (!any || z < minz) minz = z;
    if (!any || z > maxz) maxz = z;
    any = true;
  }
  return (minz + maxz) / 2;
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

}  // namespace

void SortPolygons() {
  for (int i = 0; i < NumOfPolygons; i++) {
    PolygonOrderList[i] = i;
    Polygon[i].distance = PolygonDistance(Polygon[i]);
  }
  if (NumOfPolygons > 0) std::qsort(PolygonOrderList, NumOfPolygons, sizeof(int), ComparePolygons);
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
