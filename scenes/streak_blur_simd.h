// What the SSE2 streak blur hands to its AVX2 row kernels: rows that do not read themselves, and
// the pairs of rows that do.
#pragma once

#include <cstdint>

// Pictures wider than this take the scalar kernel (the per-column tables are fixed storage).
constexpr int32_t kStreakMaxColumns = 4096;

// The Q15 horizontal weights of columns 8g .. 8g + 7 in the order the AVX2 row's in-lane unpacks
// pair them (columns 0, 1, 4, 5 of the group, then 2, 3, 6, 7), four copies each: twice the weight
// as an unsigned 16-bit multiplier, and the weight.
struct StreakGroupWeights {
  uint16_t twice[2][16];
  uint16_t once[2][16];
};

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
  const StreakGroupWeights* groupWeights;
  int32_t keepWeight;
  int32_t dropWeight;
};

// Eight pixels a step; the same bytes as the SSE2 row. Only call where the processor has AVX2.
void streakIndependentRowAvx2(const StreakRow& row);

// A pixel of a row that reads itself takes its two horizontal samples of its own row as: the pixel
// written just before it in the same half (weight previous), and up to two pixels that are either
// not written yet or written at least two pixels before (columns first and second). The weights
// are those of the plain form's bilinear sample, Q15, summing to 32768; an unused sample has
// weight 0 and the pixel's own column, so it reads nothing another pixel is writing.
struct StreakChainColumn {
  int32_t first, second;
  int32_t firstWeight, secondWeight, previousWeight;
};

// Up to two rows that read themselves and not each other (row m of the upper half and of the
// lower half), done together; one row is given as the same row twice. Each row's sample is
// (own row's interpolation * ownWeight + other row's * otherWeight) >> 15, the other row being
// finished or of weight 0. Halves go from the centre column ix outward.
struct StreakChainRows {
  uint32_t* own[2];
  const uint32_t* other[2];
  int32_t ownWeight[2], otherWeight[2];
  int32_t width, ix;
  const int32_t* columnOffset;
  const int16_t (*columnWeight)[4];
  const StreakGroupWeights* groupWeights;
  const StreakChainColumn* chain;
  int32_t keepWeight;
  int32_t dropWeight;
};

// The same bytes as the plain form, pixel by pixel in each half, the two rows and the two halves in
// separate lanes and chains. Only call where the processor has AVX2.
void streakChainRowsAvx2(const StreakChainRows& rows);
