// How the fills write a run of one colour: a few overlapping stores, not a call. The fill
// benchmark's reference writes its spans with the same stores, so that the two differ only
// in the fills' own work.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// memset, out of line (raster.cpp says why).
void FillBytes(uint8_t* at, uint8_t color, size_t count);

using Bytes16 = uint8_t __attribute__((vector_size(16)));

inline Bytes16 Splat(uint8_t color) {
  Bytes16 v;
  for (int i = 0; i < 16; i++) v[i] = color;
  return v;
}

inline void Store16(uint8_t* at, Bytes16 v) { std::memcpy(at, &v, 16); }
inline void Store64(uint8_t* at, Bytes16 v) {
  Store16(at, v), Store16(at + 16, v), Store16(at + 32, v), Store16(at + 48, v);
}

// A run of count >= 1 bytes of the colour in every byte of v, written in place by a few
// stores that overlap inside the run rather than by a call: a triangle's rows are mostly a
// few dozen bytes, where the call and its dispatch cost more than the stores. The number of
// stores depends only on the run's size class, which neighbouring rows share, so the branches
// are predicted where a loop's exit would not be. Long runs (whole rows one under the other)
// go to memset, which is faster there.
inline void FillRun(uint8_t* at, Bytes16 v, size_t count) {
  uint8_t* const end = at + count;
  if (count > 32) {
    if (count <= 64) {
      Store16(at, v), Store16(at + 16, v), Store16(end - 32, v), Store16(end - 16, v);
    } else if (count <= 128) {
      Store64(at, v), Store64(end - 64, v);
    } else if (count <= 256) {
      Store64(at, v), Store64(at + 64, v), Store64(end - 128, v), Store64(end - 64, v);
    } else {
      FillBytes(at, v[0], count);
    }
    return;
  }
  if (count >= 16) {
    Store16(at, v), Store16(end - 16, v);
    return;
  }
  const uint8_t color = v[0];
  if (count >= 8) {
    const uint64_t w = color * uint64_t{0x0101010101010101};
    std::memcpy(at, &w, 8);
    std::memcpy(end - 8, &w, 8);
    return;
  }
  if (count >= 4) {
    const uint32_t w = color * uint32_t{0x01010101};
    std::memcpy(at, &w, 4);
    std::memcpy(end - 4, &w, 4);
    return;
  }
  at[0] = at[count / 2] = end[-1] = color;
}
