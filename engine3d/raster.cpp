// Scan conversion with two edge walkers and colour planes referred to the top vertex.
#include "engine3d/raster.h"

#include <cassert>
#include <cstddef>

#include "engine3d/fixed_point.h"
#include "engine3d/kernels.h"
#include "engine3d/raster_edge.h"
#include "engine3d/spans.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

TopBottom findTopBottom(const RasterVertex* vertices, int count) {
  TopBottom found{0, 0};
  for (int i = 1; i < count; ++i) {
    if (vertices[i].y < vertices[found.top].y) found.top = i;
    if (vertices[i].y > vertices[found.bottom].y) found.bottom = i;
  }
  return found;
}

namespace {

// Within 2^13 pixels of 0 (x in 16.16), by one unsigned compare: where every x of a polygon is,
// its colours are worked out from column 0 (below).
inline bool nearZero(int32_t x) { return uint32_t(x) + ((1u << 29) - 1) <= (1u << 30) - 2; }

// The plain form: a span's start colour from the column's colour, one product per channel where
// every x is near 0, else the product from the top vertex.
struct ScalarColours {
  int32_t edgeB, edgeG, edgeR;
  int32_t dBdx, dGdx, dRdx;
  int32_t dBdy, dGdy, dRdy;
  bool near;

  void write(SpanRow& span, int32_t xs, int64_t leftX, int32_t topX) const {
    if (near) {
      span.b = wrapAdd(edgeB, int32_t(uint32_t(dBdx) * uint32_t(xs)));
      span.g = wrapAdd(edgeG, int32_t(uint32_t(dGdx) * uint32_t(xs)));
      span.r = wrapAdd(edgeR, int32_t(uint32_t(dRdx) * uint32_t(xs)));
    } else {
      // From the top vertex to the centre of pixel xs.
      int32_t dx = int32_t((leftX & ~int64_t(0xFFFF)) - topX + 0x8000);
      span.b = wrapAdd(wrapAdd(edgeB, fixedMul(dBdx, dx)), 0x8000);
      span.g = wrapAdd(wrapAdd(edgeG, fixedMul(dGdx, dx)), 0x8000);
      span.r = wrapAdd(wrapAdd(edgeR, fixedMul(dRdx, dx)), 0x8000);
    }
  }
  void step() {
    edgeB = wrapAdd(edgeB, dBdy);
    edgeG = wrapAdd(edgeG, dGdy);
    edgeR = wrapAdd(edgeR, dRdy);
  }
};

#if defined(__SSE2__)
// The near case of the plain form with the three channels in lanes 1..3, laid out as a SpanRow's
// count, b, g and r: one store writes all three colours. The low 32 bits of the unsigned products
// are those of the plain form's wrapping products.
static_assert(offsetof(SpanRow, b) == offsetof(SpanRow, count) + 4 &&
                  offsetof(SpanRow, r) == offsetof(SpanRow, count) + 12,
              "count, b, g, r follow each other");

struct LaneColours {
  __m128i edge, dx, dy;

  void write(SpanRow& span, int32_t xs, int64_t, int32_t) const {
    const __m128i x = _mm_set1_epi32(xs);
    const __m128i even = _mm_mul_epu32(dx, x);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(dx, 32), x);
    const __m128i products = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                                _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
    // Lane 0 lands on count, which the caller stores after this.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&span.count), _mm_add_epi32(edge, products));
  }
  void step() { edge = _mm_add_epi32(edge, dy); }
};
#endif

// Walks every row of the polygon, listing its non-empty spans and handing full lists over; returns
// how many are listed and not yet handed over. kMayFill: the polygon has more rows than a list
// holds, so the list is checked for room at every row.
template <bool kMayFill, typename Colours>
int32_t walkRows(RowWalk& w, EdgeWalker& left, EdgeWalker& right, Colours& colours) {
  SpanRow* const spans = w.spans;
  SpanRow* next = spans;
  uint8_t* row = w.row;
  while (w.rowsLeft > 0) {
    if (left.rows == 0) advanceEdge(left, w.y, w.v, w.count);
    if (right.rows == 0) advanceEdge(right, w.y, w.v, w.count);
    // Rows up to the next vertex on either side walk both edges without looking at the list.
    int32_t run = left.rows < right.rows ? left.rows : right.rows;
    if (run > w.rowsLeft) run = w.rowsLeft;
    left.rows -= run;
    right.rows -= run;
    w.rowsLeft -= run;
    w.y += run * kFixedOne;
    int64_t leftX = left.x, rightX = right.x;
    const int64_t leftSlope = left.slope, rightSlope = right.slope;
    for (; run > 0; --run) {
      int32_t xs = int32_t(leftX >> 16);
      int32_t xe = int32_t(rightX >> 16);
      // The row is written to the list either way and kept only when not empty: empty rows come
      // at the thin ends of a polygon, too irregularly for a branch to guess.
      SpanRow& span = *next;
      span.dest = reinterpret_cast<uint32_t*>(row) + xs;
      colours.write(span, xs, leftX, w.topX);
      span.count = xe - xs;
      next += xs < xe;
      if (kMayFill && next == spans + kSpanListRows) {
        w.list->count = kSpanListRows;
        w.drawSpans(*w.list);
        next = spans;
      }
      leftX += leftSlope;
      rightX += rightSlope;
      colours.step();
      row += w.pitch;
    }
    left.x = leftX;
    right.x = rightX;
  }
  return int32_t(next - spans);
}

template <typename Colours>
int32_t walkAllRows(RowWalk& w, EdgeWalker& left, EdgeWalker& right, Colours& colours) {
  return w.rowsLeft > kSpanListRows ? walkRows<true>(w, left, right, colours)
                                    : walkRows<false>(w, left, right, colours);
}

}  // namespace

int32_t listNearRowsScalar(RowWalk& w, EdgeWalker& left, EdgeWalker& right,
                           const ColumnColours& c) {
  ScalarColours colours{c.edgeB, c.edgeG, c.edgeR, c.dBdx, c.dGdx, c.dRdx,
                        c.dBdy,  c.dGdy, c.dRdy, true};
  return walkAllRows(w, left, right, colours);
}

#if defined(__SSE2__)
int32_t listNearRowsSse2(RowWalk& w, EdgeWalker& left, EdgeWalker& right, const ColumnColours& c) {
  LaneColours colours{_mm_setr_epi32(0, c.edgeB, c.edgeG, c.edgeR),
                      _mm_setr_epi32(0, c.dBdx, c.dGdx, c.dRdx),
                      _mm_setr_epi32(0, c.dBdy, c.dGdy, c.dRdy)};
  return walkAllRows(w, left, right, colours);
}
#endif

namespace {

// Any polygon, walked with a list of spans or, near 0 at the AVX2 level, drawn as it is walked.
// Kept out of line so that a triangle drawn by its own path skips the set-up of this one's frame.
__attribute__((noinline)) void rasterizeAnyPolygon(const RasterPolygon& polygon, int count,
                                                   uint32_t* pixels, int32_t pitch) {
  const RasterVertex* v = polygon.vertices;
  TopBottom tb = findTopBottom(v, count);
  const RasterVertex& top = v[tb.top];
  const int32_t bottomY = v[tb.bottom].y;

  // The first row whose centre is at or below the top vertex.
  int32_t y = int32_t(((int64_t(top.y) + 0x7FFF) & ~int64_t(0xFFFF)) + 0x8000);
  if (y >= bottomY) return;
  uint8_t* row = reinterpret_cast<uint8_t*>(pixels) + int64_t(y >> 16) * pitch;
  int32_t rowsLeft = int32_t((int64_t(bottomY) - y + 0xFFFF) >> 16);

  // Colour down the column through the top vertex, stepped one row at a time.
  int32_t edgeB = wrapAdd(top.b, fixedMul(polygon.dBdy, y - top.y));
  int32_t edgeG = wrapAdd(top.g, fixedMul(polygon.dGdy, y - top.y));
  int32_t edgeR = wrapAdd(top.r, fixedMul(polygon.dRdy, y - top.y));
  const int32_t dBdx = polygon.dBdx, dGdx = polygon.dGdx, dRdx = polygon.dRdx;
  const int32_t dBdy = polygon.dBdy, dGdy = polygon.dGdy, dRdy = polygon.dRdy;

  // A span starts at the centre of pixel xs, dx = xs * 2^16 + c from the top vertex. Where dx
  // cannot leave 32 bits (every x within 2^13 pixels of 0), dBdx * dx >> 16 is dBdx * xs plus
  // (dBdx * c) >> 16 exactly, since the first part of the product is a whole multiple of 2^16: the
  // second part, and the rounding bias, then go into the column's colour once.
  const int32_t c = int32_t(0x8000 - int64_t(top.x));
  bool near = true;
  for (int i = 0; i < count; ++i) near &= nearZero(v[i].x);
  if (near) {
    edgeB = wrapAdd(wrapAdd(edgeB, fixedMul(dBdx, c)), 0x8000);
    edgeG = wrapAdd(wrapAdd(edgeG, fixedMul(dGdx, c)), 0x8000);
    edgeR = wrapAdd(wrapAdd(edgeR, fixedMul(dRdx, c)), 0x8000);
  }

  EdgeWalker left{tb.top, -1};
  EdgeWalker right{tb.top, +1};
#if defined(__x86_64__) && defined(__SSE2__)
  // The AVX2 span list routines are only chosen at the AVX2 level; near polygons then skip the list
  // and are drawn as the rows are walked, to the same pixels.
  const bool writeAvx2 = polygon.spanList == spanListWriteAvx2;
  if (near && (writeAvx2 || polygon.spanList == spanListAddAvx2)) {
    NearRows rows{v, count, row, pitch, y, rowsLeft, {edgeB, edgeG, edgeR, 0},
                  {dBdx, dGdx, dRdx, 0}, {dBdy, dGdy, dRdy, 0}};
    if (writeAvx2)
      drawNearRowsWriteAvx2(rows, left, right);
    else
      drawNearRowsAddAvx2(rows, left, right);
    return;
  }
#endif
  SpanRow spans[kSpanListRows];
  SpanList list;
  list.rows = spans;
  list.stepB = dBdx;
  list.stepG = dGdx;
  list.stepR = dRdx;
  RowWalk walk{v, count, polygon.spanList, spans, &list, row, pitch, y, rowsLeft, top.x};
  int32_t listed;
  if (near) {
    listed = renderKernels().listNearRows(
        walk, left, right, {edgeB, edgeG, edgeR, dBdx, dGdx, dRdx, dBdy, dGdy, dRdy});
  } else {
    ScalarColours colours{edgeB, edgeG, edgeR, dBdx, dGdx, dRdx, dBdy, dGdy, dRdy, false};
    listed = walkAllRows(walk, left, right, colours);
  }
  if (listed > 0) {
    list.count = listed;
    polygon.spanList(list);
  }
}

}  // namespace

void rasterizePolygon(const RasterPolygon& polygon, int count, uint32_t* pixels, int32_t pitch) {
  assert(count >= 3 && count <= kMaxRasterVertices);
#if defined(__x86_64__) && defined(__SSE2__)
  const RasterVertex* v = polygon.vertices;
  if (count == 3 && nearZero(v[0].x) && nearZero(v[1].x) && nearZero(v[2].x)) {
    if (polygon.spanList == spanListWriteAvx2) {
      drawNearTriangleWriteAvx2(polygon, pixels, pitch);
      return;
    }
    if (polygon.spanList == spanListAddAvx2) {
      drawNearTriangleAddAvx2(polygon, pixels, pitch);
      return;
    }
  }
#endif
  rasterizeAnyPolygon(polygon, count, pixels, pitch);
}
