// What the SSE2 streak blur hands to its AVX2 row kernel: one row that does not read itself.
#pragma once

#include <cstdint>

// Row pointers, the row's Q15 vertical weight, and the per-column sample offsets and Q15 horizontal
// weights (four copies each, one per pixel byte) shared by every row of a call.
struct StreakRow {
  uint32_t* dst;
  const uint32_t* top;
  const uint32_t* bottom;
  int32_t wy;
  int32_t width;
  const int32_t* columnOffset;
  const int16_t (*columnWeight)[4];
  int32_t keepWeight;
  int32_t dropWeight;
};

// Eight pixels a step; the same bytes as the SSE2 row. Only call where the processor has AVX2.
void streakIndependentRowAvx2(const StreakRow& row);
