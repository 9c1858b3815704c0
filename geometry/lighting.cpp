#include "geometry/lighting.h"

#include <cmath>
#include <cstdint>

#include "geometry/fixedl.h"
#include "geometry/rotate.h"
#include "geometry/tables.h"
#include "state/state.h"

namespace {

constexpr Fixedpoint kSixteen = 0x00100000;  // 16.0: one shade per 1/16 of the dot product

double ToDouble(Fixedpoint value) { return value / 65536.0; }

// The unit normal from the first three vertices, or the zero vector when they span no plane
// (fewer than three vertices, coincident or collinear points, an index outside the dot slots):
// such a polygon then shades as if seen edge-on, and no NaN reaches a conversion.
void ComputeNormal(PolygonTYPE& polygon) {
  polygon.normalox = polygon.normaloy = polygon.normaloz = 0;
  if (polygon.NumOfVertices < 3) return;
  for (int k = 0; k < 3; k++)
    if (!IsDotSlot(polygon.vertex[k])) return;

  const DotTYPE& p1 = DotObject[polygon.vertex[0]];
  const DotTYPE& p2 = DotObject[polygon.vertex[1]];
  const DotTYPE& p3 = DotObject[polygon.vertex[2]];
  const double x1 = ToDouble(p1.ox), y1 = ToDouble(p1.oy), z1 = ToDouble(p1.oz);
  const double x2 = ToDouble(p2.ox), y2 = ToDouble(p2.oy), z2 = ToDouble(p2.oz);
  const double x3 = ToDouble(p3.ox), y3 = ToDouble(p3.oy), z3 = ToDouble(p3.oz);

  const double xlen = (y1 - y2) * (z1 - z3) - (z1 - z2) * (y1 - y3);
  const double ylen = (z1 - z2) * (x1 - x3) - (x1 - x2) * (z1 - z3);
  const double zlen = (x1 - x2) * (y1 - y3) - (y1 - y2) * (x1 - x3);
  const double length = std::sqrt(xlen * xlen + ylen * ylen + zlen * zlen);
  if (!(length > 0.0) || !std::isfinite(length)) return;

  polygon.normalox = FloatToFixed(xlen / length);
  polygon.normaloy = FloatToFixed(ylen / length);
  polygon.normaloz = FloatToFixed(zlen / length);
}

}  // namespace

void SetupLightSource() {
  const double xlen = 0.0, ylen = 0.0, zlen = 10.0;
  const double length = std::sqrt(xlen * xlen + ylen * ylen + zlen * zlen);
  LightSource.x = FloatToFixed(xlen / length);
  LightSource.y = FloatToFixed(ylen / length);
  LightSource.z = FloatToFixed(zlen / length);
}

void CalculateNormals() {
  for (int i = 0; i < NumOfPolygons; i++) ComputeNormal(Polygon[i]);
}

void RotateNormals() {
  const Fixedpoint sinxangle = sine[DotXAngle], cosxangle = cosine[DotXAngle];
  const Fixedpoint sinyangle = sine[DotYAngle], cosyangle = cosine[DotYAngle];

  for (int i = 0; i < NumOfPolygons; i++) {
    PolygonTYPE& p = Polygon[i];
    // Only z is kept: the light lies on the z axis, so the shade needs nothing else.
    Fixedpoint nx, ny, nz;
    TurnPair(p.normaloy, p.normaloz, sinxangle, cosxangle, p.normalwz, ny);
    TurnPair(p.normalox, p.normalwz, sinyangle, cosyangle, nx, nz);
    // Negated because the rotation mirrors the object's axes (oy becomes wz): a normal
    // turned toward the eye comes out negative.
    p.normalwz = WrapSub(0, nz);
  }
}

void CalculateColor() {
  for (int i = 0; i < NumOfPolygons; i++) {
    PolygonTYPE& p = Polygon[i];
    // The light lies on the z axis, so only the z term of the dot product is non-zero.
    const Fixedpoint dotproduct = FixedMul(p.normalwz, LightSource.z);
    // The shaded colour number is a 16-bit int: colours from files can be anything.
    const int ramp = WrapAdd16(0, static_cast<int>(static_cast<uint32_t>(p.color) << 4));
    if (dotproduct >= 0) p.shadedcolor = WrapAdd16(ramp, 15);
    else p.shadedcolor = WrapAdd16(WrapAdd16(ramp, 16), IntPart(FixedMul(dotproduct, kSixteen)));
  }
}
