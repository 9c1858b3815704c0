// 16.16 fixed-point multiply and divide, and the conversions every part uses.
#pragma once
#include <cstdint>

typedef int32_t Fixedpoint;  // 16.16 fixed point

Fixedpoint FixedMul(Fixedpoint M1, Fixedpoint M2);
Fixedpoint FixedDiv(Fixedpoint DIVIDEND, Fixedpoint DIVISOR);

// Integer part: the upper 16 bits as a signed value, which is the floor.
inline int IntPart(Fixedpoint value) { return static_cast<int16_t>(static_cast<uint32_t>(value) >> 16); }
// Whole number to 16.16 (n in the upper 16 bits).
inline Fixedpoint FromInt(int n) { return static_cast<Fixedpoint>(static_cast<uint32_t>(n) << 16); }
// 32-bit two's-complement sum and difference, wrapping through unsigned arithmetic.
inline Fixedpoint WrapAdd(Fixedpoint a, Fixedpoint b) {
  return static_cast<Fixedpoint>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline Fixedpoint WrapSub(Fixedpoint a, Fixedpoint b) {
  return static_cast<Fixedpoint>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// 16-bit sum of two ints (screen positions, colour numbers), wrapping as a 16-bit value.
inline int16_t WrapAdd16(int a, int b) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(a) + static_cast<uint16_t>(b)));
}
// Floating point to 16.16: times 65536, truncated toward zero to 64 bits, low 32 bits kept.
Fixedpoint FloatToFixed(double value);
