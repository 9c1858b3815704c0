#include "geometry/rotate.h"

#include "core/state.h"
#include "geometry/fixedl.h"
#include "geometry/tables.h"

namespace {

constexpr Fixedpoint kPixelsPerUnit = 0x01000000;  // 256.0

void AdvanceAngle(int rotation, int& angle) {
  if (rotation != 1) return;
  angle += 4;
  if (angle >= 720) angle -= 720;
}

}  // namespace

void RotateDots() {
  AdvanceAngle(XRotation, DotXAngle);
  AdvanceAngle(YRotation, DotYAngle);
  AdvanceAngle(ZRotation, DotZAngle);

  const Fixedpoint sinxangle = sine[DotXAngle], cosxangle = cosine[DotXAngle];
  const Fixedpoint sinyangle = sine[DotYAngle], cosyangle = cosine[DotYAngle];
  const Fixedpoint sinzangle = sine[DotZAngle], coszangle = cosine[DotZAngle];

  for (int i = 0; i < NumOfDots; i++) {
    DotTYPE& dot = DotObject[i];
    dot.wz = WrapSub(FixedMul(dot.oy, cosxangle), FixedMul(dot.oz, sinxangle));
    dot.wy = WrapAdd(FixedMul(dot.oy, sinxangle), FixedMul(dot.oz, cosxangle));
    dot.wx = dot.ox;

    Fixedpoint nx = WrapSub(FixedMul(dot.wx, cosyangle), FixedMul(dot.wz, sinyangle));
    const Fixedpoint nz = WrapAdd(FixedMul(dot.wx, sinyangle), FixedMul(dot.wz, cosyangle));
    dot.wx = nx;
    dot.wz = nz;

    nx = WrapSub(FixedMul(dot.wx, coszangle), FixedMul(dot.wy, sinzangle));
    const Fixedpoint ny = WrapAdd(FixedMul(dot.wx, sinzangle), FixedMul(dot.wy, coszangle));
    dot.wx = nx;
    dot.wy = ny;

    // The screen coordinates are 16-bit: centre + offset wraps. FixedDiv saturates when d is 0 or tiny, so a dot at the eye still gets a position.
    const Fixedpoint d = WrapSub(dot.wz, Depth);
    dot.sx = WrapAdd16(160, IntPart(FixedMul(FixedDiv(dot.wx, d), kPixelsPerUnit)));
    dot.sy = WrapAdd16(136, IntPart(FixedMul(FixedDiv(dot.wy, d), kPixelsPerUnit)));
    dot.sz = static_cast<int16_t>(IntPart(d));
  }
}
