// Building 0x00RRGGBB colours from faded channel values: truncation and per-byte packing.
#pragma once

#include <cstdint>

// Float to int32 truncating toward zero, as the x86 conversion instruction does: NaN and values
// outside the int32 range give INT32_MIN (a plain cast would be undefined there).
inline int32_t truncToInt32(float value) {
  if (value > -2147483648.0f && value < 2147483648.0f) return static_cast<int32_t>(value);
  return INT32_MIN;
}

// Each channel keeps only its own low byte: a fade pushed outside 0..1 by a late frame makes a
// channel wrap on its own instead of spilling into its neighbour or the fourth byte.
inline uint32_t packRgb(int32_t red, int32_t green, int32_t blue) {
  return (uint32_t(red) & 0xFFu) << 16 | (uint32_t(green) & 0xFFu) << 8 | (uint32_t(blue) & 0xFFu);
}

inline uint32_t packGrey(int32_t level) { return packRgb(level, level, level); }
