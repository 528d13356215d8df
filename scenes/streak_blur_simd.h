// The SIMD streak blurs' common parts: the column plan, the row walk that hands each level its
// rows, and what the AVX2 kernels are handed (rows that do not read themselves and the finished
// rows they sample, and the pairs of rows that do read themselves).
#pragma once

#include <cstdint>

#include "scenes/streak_blur.h"

// Pictures wider than this take the scalar kernel (the per-column tables are fixed storage).
constexpr int32_t kStreakMaxColumns = 4096;

// Columns 8g .. 8g + 7 for the AVX2 kernels: their Q15 horizontal weights in the order the in-lane
// unpacks pair them (columns 0, 1, 4, 5 of the group, then 2, 3, 6, 7), four copies each: twice the
// weight as an unsigned 16-bit multiplier, and the weight; the sample offsets of the first and last
// column, and whether the eight go at once (their samples form one run inside the row).
struct StreakGroupWeights {
  uint16_t twice[2][16];
  uint16_t once[2][16];
  int32_t first, last;
  bool together;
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

// The horizontal half of the bilinear sample along one row, in Q7 (the plain form's top and
// bottom), one 16-bit lane per pixel byte: for each group of eight columns in the order of
// StreakGroupWeights, then the columns after the last whole group in order. Rows that do not read
// themselves sample finished rows, and each finished row is sampled by two of them, so it is
// interpolated once, here, and kept. Only call where the processor has AVX2.
void streakRowSamplesAvx2(const StreakRow& layout, const uint32_t* source, int16_t (*out)[4]);

// A row that does not read itself (its dst, wy and weights) from its two sample rows as
// streakRowSamplesAvx2 gives them, eight pixels a step; the same bytes as the SSE2 row.
void streakRowFromSamplesAvx2(const StreakRow& row, const int16_t (*top)[4],
                              const int16_t (*bottom)[4]);

// A pixel of a row that reads itself takes its two horizontal samples of its own row as: the pixel
// written just before it in the same half (weight previous), with the other sample at first; or,
// where neither is that pixel, at first and second, each either not written yet or written at
// least two pixels before. Its row's other sample row is read at otherFirst and otherSecond. The
// weights are those of the plain form's bilinear sample, Q15, each pair summing to 32768; an
// unused own-row sample has weight 0 and the pixel's own column, so it reads nothing being written.
struct StreakChainColumn {
  int32_t first, second;
  int32_t firstWeight, secondWeight, previousWeight;
  int32_t otherFirst, otherSecond;
  int32_t otherFirstWeight, otherSecondWeight;
};

// Row m of the upper half and of the lower half when both read themselves (they never read each
// other but with weight 0), or one of them given twice. Each row's sample is
// (own row's interpolation * ownWeight + other row's * otherWeight) >> 15.
struct StreakChainPair {
  uint32_t* own[2];
  const uint32_t* other[2];
  int32_t ownWeight[2], otherWeight[2];
};

// One or two pairs: the second is rows m + 1 of the same halves, whose other rows are the first
// pair's rows (finished or of weight 0 otherwise). Halves go from the centre column ix outward.
struct StreakChains {
  StreakChainPair pairs[2];
  int32_t pairCount;
  int32_t width, ix;
  const StreakChainColumn* chain;
  int32_t keepWeight;
  int32_t dropWeight;
};

// The same bytes as the plain form. Each half of each row goes pixel by pixel, the two rows of a
// pair in separate lanes, the halves and the pairs as separate chains. Only call where the
// processor has AVX2.
void streakChainRowsAvx2(const StreakChains& chains);

// The column plan: each column's sample offset (floor of the sample column minus the column) and
// Q15 horizontal weight (once per pixel byte), the same for every row of one call.
struct StreakColumnPlan {
  int32_t offset[kStreakMaxColumns];
  int16_t weight[kStreakMaxColumns][4];
};
// width at most kStreakMaxColumns.
void planStreakColumns(const StreakParams& p, int32_t width, StreakColumnPlan* plan);

// A row as the walk hands it over, and whether it reads itself (one of its sample rows is its own),
// which makes it go pixel by pixel, and if so whether its own row is the top sample row.
struct StreakRowPlan : StreakRow {
  bool readsItself;
  bool ownIsTop;
};

// Row m of the upper half (rows iy - 1 up to 0) and row m of the lower half (rows iy down), sorted:
// the rows that sample finished rows only, and those that read themselves, with the halves those
// are in (1 upper, 2 lower). The two never read each other, nor does the left part of a row (from
// column ix - 1 down to 0) read its right part (from ix up).
struct StreakStep {
  StreakRowPlan independent[2];
  int32_t independentCount;
  StreakRowPlan chains[2];
  int32_t chainCount;
  int32_t halves;
  int32_t ix;
};

// What a SIMD level does with each step of the walk, and once the walk is done (may be null).
struct StreakLevel {
  void (*step)(const StreakStep& step);
  void (*finish)();
};

// Hands level the steps m = 0, 1, ... outward from the centre row, in order: each reads only rows
// of earlier steps and its own. groups is the AVX2 level's, null for SSE2.
void walkStreakRows(uint32_t* pixels, int32_t pitch, int32_t width, int32_t height,
                    const StreakParams& p, const StreakColumnPlan& columns,
                    const StreakGroupWeights* groups, const StreakLevel& level);
