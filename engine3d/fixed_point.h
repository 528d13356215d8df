// 16.16 fixed-point helpers shared by the rasterizer and the renderer.
#pragma once

#include <cstdint>

// 1.0 in 16.16.
constexpr int32_t kFixedOne = 0x10000;

// Float to int32 truncating toward zero, as the x86 conversion instruction does: NaN and values
// outside the int32 range give INT32_MIN (a plain cast would be undefined there).
inline int32_t truncToInt32(float value) {
  if (value > -2147483648.0f && value < 2147483648.0f) return static_cast<int32_t>(value);
  return INT32_MIN;
}

// Product of two 16.16 numbers: formed in 64 bits, shifted right by 16, truncated to the low
// 32 bits.
inline int32_t fixedMul(int64_t a, int64_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>((a * b) >> 16));
}

// Additions that wrap modulo 2^32 like the machine's, without signed-overflow trouble.
inline int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
