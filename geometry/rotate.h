// Rotation and projection of the dots.
#pragma once
#include "geometry/fixedl.h"

void RotateDots();

// One turn in the plane of a and b: first = a*cos - b*sin, second = a*sin + b*cos, with
// FixedMul and wrapping sums. The dots and the polygon normals turn through the same steps.
inline void TurnPair(Fixedpoint a, Fixedpoint b, Fixedpoint sin, Fixedpoint cos, Fixedpoint& first,
                     Fixedpoint& second) {
  first = WrapSub(FixedMul(a, cos), FixedMul(b, sin));
  second = WrapAdd(FixedMul(a, sin), FixedMul(b, cos));
}
