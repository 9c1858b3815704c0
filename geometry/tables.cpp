#include "geometry/tables.h"

#include <cmath>
#include <limits>

Fixedpoint sine[720];
Fixedpoint cosine[720];

// The quarter-turn entries (sine[180], cosine[360], sine[540]) fall a hair short of 1.0 only
// when the product is kept in extended precision; in double they would round up to 65536.
static_assert(std::numeric_limits<long double>::digits >= 64,
              "the angle tables need a long double with at least a 64-bit significand");

namespace {

Fixedpoint TruncateToFixed(long double value) {
  return static_cast<Fixedpoint>(static_cast<uint32_t>(static_cast<int64_t>(value)));
}

}  // namespace

void CreateLookupTables() {
  for (int i = 0; i < 720; i++) {
    // The angle itself is a double, with pi as the constant 3.14159265, evaluated left to right.
    const double theta = i * 360.0 / 720.0 * 3.14159265 / 180.0;
    cosine[i] = TruncateToFixed(65536.0L * std::cos(static_cast<long double>(theta)));
    sine[i] = TruncateToFixed(65536.0L * std::sin(static_cast<long double>(theta)));
  }
}
