// The rasterizer's row walk and span drawing in one AVX2 pass, for polygons near 0: each row's
// start colour is formed in lanes and its pixels drawn at once, with no span list between.
//
// This file is compiled for AVX2 and is only reached after a processor check. The only shared
// inline code it includes is spans_avx2.h's, shared with other AVX2 files alone.
#include "engine3d/raster_edge.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include "engine3d/spans_avx2.h"

namespace {

// Bits 8..23 of blue, green and red, (colour >> 8) truncated to 16 bits, as one pixel's lanes.
inline __m128i accumulatorBits() {
  return _mm_setr_epi8(1, 2, 5, 6, 9, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
}

// The rows still to draw and the colour down column 0, stepped a row at a time.
struct Rows {
  uint8_t* row;
  __m128i edge;
};

// What every row of a polygon shares: its colour steps, in lanes blue, green, red, 0.
struct RowSteps {
  __m128i dx, dy, bits;
  Offsets8 o;
  int32_t pitch;
};

// Draws `count` rows between two edges, stepping both; x carries the rounding bias of one half.
template <bool kAdd>
inline void drawRows(int32_t count, Rows& r, const RowSteps& s, int64_t& leftX, int64_t leftSlope,
                     int64_t& rightX, int64_t rightSlope) {
  for (; count > 0; --count) {
    const int32_t xs = int32_t(leftX >> 16);
    const int32_t xe = int32_t(rightX >> 16);
    // The low 32 bits of the products are the plain form's wrapping products. An empty row
    // (xe <= xs) goes through the mask with no pixel set, rather than down a branch.
    const __m128i start = _mm_add_epi32(r.edge, _mm_mullo_epi32(s.dx, _mm_set1_epi32(xs)));
    const __m256i lanes = _mm256_broadcastq_epi64(_mm_shuffle_epi8(start, s.bits));
    drawSpan8<kAdd>(
        reinterpret_cast<uint32_t*>(r.row) + xs, xe - xs,
        {_mm256_add_epi16(lanes, s.o.low), _mm256_add_epi16(lanes, s.o.high), s.o.step8});
    leftX += leftSlope;
    rightX += rightSlope;
    r.edge = _mm_add_epi32(r.edge, s.dy);
    r.row += s.pitch;
  }
}

template <bool kAdd>
void drawNearRows(const NearRows& w, EdgeWalker& left, EdgeWalker& right) {
  // Lane by lane: one wide load of the fields just stored one by one would wait for the stores.
  const __m128i dx = _mm_setr_epi32(w.dx[0], w.dx[1], w.dx[2], 0);
  const RowSteps s{dx, _mm_setr_epi32(w.dy[0], w.dy[1], w.dy[2], 0), accumulatorBits(),
                   offsets8(w.dx[0], w.dx[1], w.dx[2]), w.pitch};
  Rows r{w.row, _mm_setr_epi32(w.edge[0], w.edge[1], w.edge[2], 0)};
  const RasterVertex* const v = w.v;
  const int count = w.count;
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
    drawRows<kAdd>(run, r, s, left.x, left.slope, right.x, right.slope);
  }
}

// An edge's slope from P to Q and its x at the row centre y, as advanceEdge forms them.
inline int64_t edgeSlope(const RasterVertex& P, const RasterVertex& Q) {
  return ((int64_t(Q.x) - P.x) * 65536) / (int64_t(Q.y) - P.y);
}

inline int64_t edgeX(const RasterVertex& P, int64_t slope, int32_t y) {
  return int64_t(P.x) + ((slope * (int64_t(y) - P.y)) >> 16) + 0x8000;
}

// A triangle is the general walk with its turns known ahead: the long edge from the top vertex to
// the bottom one on one side, on the other the edge to the middle vertex, then the edge on from
// it. Either short edge may serve no row (a flat top or bottom, or an edge between two row
// centres); its slope is then never taken, as the general walk never takes it.
template <bool kAdd>
void drawNearTriangle(const RasterPolygon& polygon, uint32_t* pixels, int32_t pitch) {
  const RasterVertex* const v = polygon.vertices;

  // The first of equal tops and the first of equal bottoms, as findTopBottom picks them.
  int t = v[1].y < v[0].y ? 1 : 0;
  t = v[2].y < v[t].y ? 2 : t;
  int b = v[1].y > v[0].y ? 1 : 0;
  b = v[2].y > v[b].y ? 2 : b;
  const RasterVertex& T = v[t];
  const RasterVertex& B = v[b];
  const int32_t y = int32_t(((int64_t(T.y) + 0x7FFF) & ~int64_t(0xFFFF)) + 0x8000);
  if (y >= B.y) return;
  // Here B is below T, so t and b differ and m is the third. The right side walks forward from t.
  const int m = 3 - t - b;
  const RasterVertex& M = v[m];
  const bool middleOnRight = m == (t == 2 ? 0 : t + 1);
  const int32_t rows = int32_t((int64_t(B.y) - y + 0xFFFF) >> 16);
  // At least 0: y is less than a row below T, so less than a row below M.
  const int32_t upper = int32_t((int64_t(M.y) - y + 0xFFFF) >> 16);

  // The colour steps and the top vertex's colour a lane at a time: one wide load of fields just
  // stored one by one would wait for the stores.
  const __m128i dx = _mm_setr_epi32(polygon.dBdx, polygon.dGdx, polygon.dRdx, 0);
  const __m128i dy = _mm_setr_epi32(polygon.dBdy, polygon.dGdy, polygon.dRdy, 0);
  const __m128i bits = accumulatorBits();
  const RowSteps s{dx, dy, bits, offsets8(_mm256_broadcastq_epi64(_mm_shuffle_epi8(dx, bits))),
                   pitch};
  // Each channel at column 0 of the first row: the top vertex's colour, the row step times
  // y - T.y and the pixel step times 0x8000 - T.x, each product as fixedMul forms it (bits 16..47
  // of the 64-bit product), and the rounding bias, all wrapping.
  const __m256i down =
      _mm256_mul_epi32(_mm256_cvtepu32_epi64(dy), _mm256_set1_epi64x(int64_t(y) - T.y));
  const __m256i across =
      _mm256_mul_epi32(_mm256_cvtepu32_epi64(dx), _mm256_set1_epi64x(0x8000 - int64_t(T.x)));
  const __m256i sums = _mm256_permutevar8x32_epi32(
      _mm256_add_epi64(_mm256_srli_epi64(down, 16), _mm256_srli_epi64(across, 16)),
      _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
  const __m128i top = _mm_setr_epi32(T.b, T.g, T.r, 0);
  Rows r{reinterpret_cast<uint8_t*>(pixels) + int64_t(y >> 16) * pitch,
         _mm_add_epi32(_mm_add_epi32(top, _mm256_castsi256_si128(sums)), _mm_set1_epi32(0x8000))};

  const int64_t longSlope = edgeSlope(T, B);
  int64_t longX = edgeX(T, longSlope, y);
  if (upper > 0) {
    const int64_t slope = edgeSlope(T, M);
    int64_t x = edgeX(T, slope, y);
    if (middleOnRight)
      drawRows<kAdd>(upper, r, s, longX, longSlope, x, slope);
    else
      drawRows<kAdd>(upper, r, s, x, slope, longX, longSlope);
  }
  const int32_t lower = rows - upper;
  if (lower > 0) {
    const int64_t slope = edgeSlope(M, B);
    int64_t x = edgeX(M, slope, y + upper * 65536);
    if (middleOnRight)
      drawRows<kAdd>(lower, r, s, longX, longSlope, x, slope);
    else
      drawRows<kAdd>(lower, r, s, x, slope, longX, longSlope);
  }
}

}  // namespace

void drawNearRowsWriteAvx2(const NearRows& rows, EdgeWalker& left, EdgeWalker& right) {
  drawNearRows<false>(rows, left, right);
}

void drawNearRowsAddAvx2(const NearRows& rows, EdgeWalker& left, EdgeWalker& right) {
  drawNearRows<true>(rows, left, right);
}

void drawNearTriangleWriteAvx2(const RasterPolygon& polygon, uint32_t* pixels, int32_t pitch) {
  drawNearTriangle<false>(polygon, pixels, pitch);
}

void drawNearTriangleAddAvx2(const RasterPolygon& polygon, uint32_t* pixels, int32_t pitch) {
  drawNearTriangle<true>(polygon, pixels, pitch);
}

#endif
