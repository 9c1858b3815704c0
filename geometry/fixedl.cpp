#include "geometry/fixedl.h"

#include <cmath>
#include <limits>

namespace {

// Low 32 bits of a 64-bit value, read as signed (modular, so always defined).
Fixedpoint Low32(int64_t value) { return static_cast<Fixedpoint>(static_cast<uint32_t>(value)); }

}  // namespace

Fixedpoint FixedMul(Fixedpoint M1, Fixedpoint M2) {
  // Right shift of a signed value is an arithmetic shift (floor) since C++20.
  return Low32((static_cast<int64_t>(M1) * M2) >> 16);
}

Fixedpoint FixedDiv(Fixedpoint DIVIDEND, Fixedpoint DIVISOR) {
  constexpr int64_t kMax = std::numeric_limits<Fixedpoint>::max();
  constexpr int64_t kMin = std::numeric_limits<Fixedpoint>::min();
  const int64_t dividend = static_cast<int64_t>(DIVIDEND) * 65536;  // at most 2^47 in magnitude
  // Outside the domain (divisor 0, quotient beyond 32 bits) the result saturates toward the
  // sign of the true quotient, so a dot at the eye lands far off screen instead of trapping.
  if (DIVISOR == 0) {
    if (dividend > 0) return static_cast<Fixedpoint>(kMax);
    if (dividend < 0) return static_cast<Fixedpoint>(kMin);
    return 0;
  }
  const int64_t quotient = dividend / DIVISOR;  // truncates toward zero
  if (quotient > kMax) return static_cast<Fixedpoint>(kMax);
  if (quotient < kMin) return static_cast<Fixedpoint>(kMin);
  return static_cast<Fixedpoint>(quotient);
}

Fixedpoint FloatToFixed(double value) {
  const double scaled = value * 65536.0;
  // A double outside int64 (or NaN) has no truncation; saturate, and treat NaN as 0.
  if (std::isnan(scaled)) return 0;
  if (scaled >= 9223372036854775808.0) return Low32(std::numeric_limits<int64_t>::max());
  if (scaled < -9223372036854775808.0) return Low32(std::numeric_limits<int64_t>::min());
  return Low32(static_cast<int64_t>(scaled));
}
