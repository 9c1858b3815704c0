// 16.16 fixed-point multiply and divide, and the conversions every part uses.
#pragma once
#include <cstdint>

#include "core/state.h"

Fixedpoint FixedMul(Fixedpoint M1, Fixedpoint M2);
Fixedpoint FixedDiv(Fixedpoint DIVIDEND, Fixedpoint DIVISOR);

// Integer part: the upper 16 bits as a signed value, which is the floor.
inline int IntPart(Fixedpoint value) { return static_cast<int16_t>(static_cast<uint32_t>(value) >> 16); }
// Whole number to 16.16 (n in the upper 16 bits).
inline Fixedpoint FromInt(int n) { return static_cast<Fixedpoint>(static_cast<uint32_t>(n) << 16); }
// Floating point to 16.16: times 65536, truncated toward zero to 64 bits, low 32 bits kept.
Fixedpoint FloatToFixed(double value);
