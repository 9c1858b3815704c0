#include "geometry/fixedl.h"

Fixedpoint FixedMul(Fixedpoint, Fixedpoint) { return 0; }
Fixedpoint FixedDiv(Fixedpoint, Fixedpoint) { return 0; }
Fixedpoint FloatToFixed(double) { return 0; }
