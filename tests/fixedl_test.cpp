/*
 * Pins down the arithmetic of signed fixed-point numbers in which raw 65536 stands for 1.0. Each
 * test checks raw inputs against expected raw results, many of them at the borders where rounding
 * or overflow sets in. Multiplication rounds down and wraps, while division cuts toward zero and
 * saturates, so expectations can't be carried from one to the other.
 */
#include "geometry/fixedl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr Fixedpoint kMax = std::numeric_limits<Fixedpoint>::max();
constexpr Fixedpoint kMin = std::numeric_limits<Fixedpoint>::min();

// The product is the low 32 bits of floor(a * b / 65536): 98304 * -163840 / 65536 is -245760, or
// -3.75, and kMin squared gives 2^46, whose low 32 bits are 0.
TEST(FixedMul, FloorsAndWraps) {
  struct Case {
    const char* name;
    Fixedpoint a, b, product;
  } cases[] = {
      {"one is the identity", 123456789, 65536, 123456789},
      {"one is the identity for negatives", -987654, 65536, -987654},
      {"times 256.0", 1000, 0x01000000, 256000},
      {"times 16.0", -77, 0x00100000, -1232},
      {"tiny positive product floors to 0", 1, 1, 0},
      {"tiny negative product floors to -1", -1, 1, -1},
      {"negative half rounds down", -32768, 1, -1},
      {"32767.0 x 2.0 wraps to -2.0", 0x7FFF0000, 0x00020000, static_cast<Fixedpoint>(0xFFFE0000u)},
      {"most negative squared wraps", kMin, kMin, 0},
      {"1.5 x -2.5", 98304, -163840, -245760},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FixedMul(c.a, c.b), c.product);
  }
}

// Inside its domain the quotient truncates toward zero; outside it (divisor 0, quotient
// beyond 32 bits) it saturates toward the sign of the true quotient.
TEST(FixedDiv, TruncatesTowardZeroAndSaturatesOutsideItsDomain) {
  // The quotient is dividend * 65536 / divisor: 0x40000000 over 0x8000 is 16384.0 / 0.5 = 32768.0,
  // raw 2^31, one more than kMax.
  struct Case {
    const char* name;
    Fixedpoint dividend, divisor, quotient;
  } cases[] = {
      {"1 / 3", 65536, 196608, 21845},
      {"-1 / 3", -65536, 196608, -21845},
      {"1 / -3", 65536, -196608, -21845},
      {"-1 / 2", -65536, 131072, -32768},
      {"raw 1 / raw 2 is 0.5", 1, 2, 32768},
      {"largest quotient in range", 32767 * 65536, 65536, 32767 * 65536},
      {"-32768.0 / 1 fits exactly", kMin, 65536, kMin},
      {"positive / 0", 65536, 0, kMax},
      {"negative / 0", -1, 0, kMin},
      {"0 / 0", 0, 0, 0},
      {"quotient 32768.0", 32768, 1, kMax},
      {"huge negative quotient", kMax, -1, kMin},
      {"most negative / raw -1", kMin, -1, kMax},
      {"most negative / raw 1", kMin, 1, kMin},
      {"just past the top", 0x40000000, 0x00008000, kMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FixedDiv(c.dividend, c.divisor), c.quotient);
  }
}

TEST(FixedConversions, IntegerPartFloorsAndFloatsTruncate) {
  EXPECT_EQ(IntPart(-1), -1);
  EXPECT_EQ(IntPart(65535), 0);
  // Raw -16384 is -0.25, which floors to -1; cutting toward zero would give 0.
  EXPECT_EQ(IntPart(-16384), -1);
  EXPECT_EQ(IntPart(2 * 65536 + 49152), 2);
  EXPECT_EQ(IntPart(kMin), -32768);
  EXPECT_EQ(FromInt(500), 0x01F40000);
  EXPECT_EQ(FromInt(-1), static_cast<Fixedpoint>(0xFFFF0000u));

  // The value times 65536 is cut to a 64-bit integer, then only its low half is kept: 65536.5
  // becomes 2^32 + 32768 and leaves 32768, while +infinity stops at the largest 64-bit value,
  // whose low half is all ones, hence -1.
  struct Case {
    const char* name;
    double value;
    Fixedpoint fixed;
  } cases[] = {
      {"0.99999", 0.99999, 65535},
      {"-0.5", -0.5, -32768},
      {"-0.99999 truncates toward zero", -0.99999, -65535},
      {"1.5", 1.5, 98304},
      {"32768.0 keeps the low 32 bits", 32768.0, kMin},
      {"65536.5 keeps the low 32 bits", 65536.5, 32768},
      {"NaN", std::nan(""), 0},
      {"+infinity saturates 64 bits", INFINITY, -1},
      {"-infinity saturates 64 bits", -INFINITY, 0},
      {"1e30 saturates 64 bits", 1e30, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FloatToFixed(c.value), c.fixed);
  }
}

}  // namespace
