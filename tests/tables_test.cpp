/*
 * Checks the sine and cosine tables that CreateLookupTables fills: 720 entries, half a degree
 * apart, in 16.16 fixed point. One test recomputes each entry from a series, the other compares
 * chosen entries with literal values.
 */
#include "geometry/tables.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// An independent computation: the same double angle, but sine and cosine summed as Taylor
// series in a wider type, and the products truncated exactly. No libm involved.
#ifdef __SIZEOF_FLOAT128__
using Wide = __float128;
#else
using Wide = long double;
#endif

// Each term comes from the one before: x times -x*x/(2*3) gives the sine's cubic term, 1 times
// -x*x/(1*2) the cosine's square term. Angles stay below 6.3, so 60 terms leave a negligible
// remainder.
void SeriesSinCos(double theta, Wide& s, Wide& c) {
  const Wide x = theta;
  Wide term_s = x, term_c = 1;
  s = 0;
  c = 0;
  for (int n = 0; n < 60; n++) {
    s += term_s;
    c += term_c;
    term_s = -term_s * x * x / Wide((2 * n + 2) * (2 * n + 3));
    term_c = -term_c * x * x / Wide((2 * n + 1) * (2 * n + 2));
  }
}

// The cast drops the fraction towards zero: 571.9 becomes 571 and -571.9 becomes -571, not -572.
Fixedpoint Truncate(Wide v) { return static_cast<Fixedpoint>(static_cast<int64_t>(v * 65536)); }

class Tables : public ::testing::Test {
 protected:
  void SetUp() override { CreateLookupTables(); }
};

TEST_F(Tables, EveryEntryIsTheTruncatedExactProduct) {
  for (int i = 0; i < 720; i++) {
    SCOPED_TRACE(i);
    // The shortened pi is part of the expected result: at entry 360 the angle falls just short of
    // a half turn, so the cosine truncates to -65535, not -65536.
    const double theta = i * 360.0 / 720.0 * 3.14159265 / 180.0;
    Wide s, c;
    SeriesSinCos(theta, s, c);
    EXPECT_EQ(sine[i], Truncate(s));
    EXPECT_EQ(cosine[i], Truncate(c));
  }
}

TEST_F(Tables, TellingEntries) {
  struct Case {
    int i;
    Fixedpoint cos, sin;
  } cases[] = {
      {0, 65536, 0},        {1, 65533, 571},      {2, 65526, 1143},      {4, 65496, 2287},
      {60, 56755, 32767},   {90, 46340, 46340},   {120, 32768, 56755},   {180, 0, 65535},
      {300, -56755, 32768}, {360, -65535, 0},     {480, -32768, -56755}, {540, 0, -65535},
      {600, 32767, -56755}, {660, 56755, -32768}, {719, 65533, -571},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.i);
    EXPECT_EQ(cosine[c.i], c.cos);
    EXPECT_EQ(sine[c.i], c.sin);
  }
}

}  // namespace
