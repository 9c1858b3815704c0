// Sums and products of whole-number dots, in 64 bits so that no product of two differences
// of the object's coordinates can overflow.
#pragma once
#include <array>
#include <cstdint>

using IntVector = std::array<int64_t, 3>;

inline IntVector Sub(const std::array<int, 3>& a, const std::array<int, 3>& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline IntVector Cross(const IntVector& a, const IntVector& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline int64_t Dot(const IntVector& a, const IntVector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline bool IsZero(const IntVector& a) { return a[0] == 0 && a[1] == 0 && a[2] == 0; }
