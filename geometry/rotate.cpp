#include "geometry/rotate.h"

#include "core/state.h"
#include "geometry/fixedl.h"
#include "geometry/tables.h"

namespace {

// 32-bit two's-complement sums, wrapping through unsigned arithmetic.
Fixedpoint Add(Fixedpoint a, Fixedpoint b) {
  return static_cast<Fixedpoint>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
Fixedpoint Sub(Fixedpoint a, Fixedpoint b) {
  return static_cast<Fixedpoint>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The screen coordinates are 16-bit: centre + offset wraps as a 16-bit value.
int16_t Add16(int centre, int offset) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(centre) + static_cast<uint16_t>(offset)));
}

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
    dot.wz = Sub(FixedMul(dot.oy, cosxangle), FixedMul(dot.oz, sinxangle));
    dot.wy = Add(FixedMul(dot.oy, sinxangle), FixedMul(dot.oz, cosxangle));
    dot.wx = dot.ox;

    Fixedpoint nx = Sub(FixedMul(dot.wx, cosyangle), FixedMul(dot.wz, sinyangle));
    const Fixedpoint nz = Add(FixedMul(dot.wx, sinyangle), FixedMul(dot.wz, cosyangle));
    dot.wx = nx;
    dot.wz = nz;

    nx = Sub(FixedMul(dot.wx, coszangle), FixedMul(dot.wy, sinzangle));
    const Fixedpoint ny = Add(FixedMul(dot.wx, sinzangle), FixedMul(dot.wy, coszangle));
    dot.wx = nx;
    dot.wy = ny;

    // FixedDiv saturates when d is 0 or tiny, so a dot at the eye still gets a position.
    const Fixedpoint d = Sub(dot.wz, Depth);
    dot.sx = Add16(160, IntPart(FixedMul(FixedDiv(dot.wx, d), kPixelsPerUnit)));
    dot.sy = Add16(136, IntPart(FixedMul(FixedDiv(dot.wy, d), kPixelsPerUnit)));
    dot.sz = static_cast<int16_t>(IntPart(d));
  }
}
