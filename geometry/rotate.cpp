#include "geometry/rotate.h"

#include "geometry/fixedl.h"
#include "geometry/tables.h"
#include "state/state.h"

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
    // X step (from the object coordinates only), then Y, then Z.
    TurnPair(dot.oy, dot.oz, sinxangle, cosxangle, dot.wz, dot.wy);
    dot.wx = dot.ox;
    TurnPair(dot.wx, dot.wz, sinyangle, cosyangle, dot.wx, dot.wz);
    TurnPair(dot.wx, dot.wy, sinzangle, coszangle, dot.wx, dot.wy);

    // FixedDiv saturates when d is 0 or tiny, so a dot at the eye still gets a position; the
    // screen coordinates are 16-bit, so centre + offset wraps.
    const Fixedpoint d = WrapSub(dot.wz, Depth);
    dot.sx = WrapAdd16(160, IntPart(FixedMul(FixedDiv(dot.wx, d), kPixelsPerUnit)));
    dot.sy = WrapAdd16(136, IntPart(FixedMul(FixedDiv(dot.wy, d), kPixelsPerUnit)));
    dot.sz = static_cast<int16_t>(IntPart(d));
  }
}
