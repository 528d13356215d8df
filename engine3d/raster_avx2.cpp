// The rasterizer's row walk and span drawing in one AVX2 pass, for polygons near 0: each row's
// start colour is formed in lanes and its pixels drawn at once, with no span list between.
//
// This file is compiled for AVX2 and is only reached after a processor check. The only shared
// inline code it includes is spans_avx2.h's, shared with other AVX2 files alone.
#include "engine3d/raster_edge.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include "engine3d/spans_avx2.h"

namespace {

// kCount: the polygon's vertex count where known ahead (a triangle, most of them), else 0.
template <bool kAdd, int kCount>
void drawNearRows(const NearRows& w, EdgeWalker& left, EdgeWalker& right) {
  // Lane by lane: one wide load of the fields just stored one by one would wait for the stores.
  const __m128i dx = _mm_setr_epi32(w.dx[0], w.dx[1], w.dx[2], 0);
  const __m128i dy = _mm_setr_epi32(w.dy[0], w.dy[1], w.dy[2], 0);
  __m128i edge = _mm_setr_epi32(w.edge[0], w.edge[1], w.edge[2], 0);
  // Bits 8..23 of blue, green and red, (colour >> 8) truncated to 16 bits, as one pixel's lanes.
  const __m128i accumulatorBits =
      _mm_setr_epi8(1, 2, 5, 6, 9, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const Offsets8 o = offsets8(w.dx[0], w.dx[1], w.dx[2]);
  const RasterVertex* const v = w.v;
  const int count = kCount != 0 ? kCount : w.count;
  const int32_t pitch = w.pitch;
  uint8_t* row = w.row;
  int32_t y = w.y;
  int32_t rowsLeft = w.rowsLeft;
  while (rowsLeft > 0) {
    if (left.rows == 0) advanceEdge(left, y, v, count);
    if (right.rows == 0) advanceEdge(right, y, v, count);
    int32_t run = left.rows < right.rows ? left.rows : right.rows;
    if (run > rowsLeft) run = rowsLeft;
    left.rows -= run;
    right.rows -= run;
    rowsLeft -= run;
    y += run * 65536;
    int64_t leftX = left.x, rightX = right.x;
    const int64_t leftSlope = left.slope, rightSlope = right.slope;
    for (; run > 0; --run) {
      const int32_t xs = int32_t(leftX >> 16);
      const int32_t xe = int32_t(rightX >> 16);
      // The low 32 bits of the products are the plain form's wrapping products. An empty row
      // (xe <= xs) goes through the mask with no pixel set, rather than down a branch.
      const __m128i start = _mm_add_epi32(edge, _mm_mullo_epi32(dx, _mm_set1_epi32(xs)));
      const __m256i lanes = _mm256_broadcastq_epi64(_mm_shuffle_epi8(start, accumulatorBits));
      drawSpan8<kAdd>(reinterpret_cast<uint32_t*>(row) + xs, xe - xs,
                      {_mm256_add_epi16(lanes, o.low), _mm256_add_epi16(lanes, o.high), o.step8});
      leftX += leftSlope;
      rightX += rightSlope;
      edge = _mm_add_epi32(edge, dy);
      row += pitch;
    }
    left.x = leftX;
    right.x = rightX;
  }
}

template <bool kAdd>
void drawNearPolygon(const NearRows& w, EdgeWalker& left, EdgeWalker& right) {
  if (w.count == 3)
    drawNearRows<kAdd, 3>(w, left, right);
  else
    drawNearRows<kAdd, 0>(w, left, right);
}

}  // namespace

void drawNearRowsWriteAvx2(const NearRows& rows, EdgeWalker& left, EdgeWalker& right) {
  drawNearPolygon<false>(rows, left, right);
}

void drawNearRowsAddAvx2(const NearRows& rows, EdgeWalker& left, EdgeWalker& right) {
  drawNearPolygon<true>(rows, left, right);
}

#endif
