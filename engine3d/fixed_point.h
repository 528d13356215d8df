// 16.16 fixed-point helpers shared by the rasterizer and the renderer.
#pragma once

#include <cstdint>

#include "base/colour.h"  // truncToInt32

// 1.0 in 16.16.
constexpr int32_t kFixedOne = 0x10000;

// Product of two 16.16 numbers: formed in 64 bits, shifted right by 16, truncated to the low
// 32 bits.
inline int32_t fixedMul(int64_t a, int64_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>((a * b) >> 16));
}

// Additions that wrap modulo 2^32 like the machine's, without signed-overflow trouble.
inline int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
