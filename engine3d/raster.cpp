// Scan conversion with two edge walkers and colour planes referred to the top vertex.
#include "engine3d/raster.h"

#include <cassert>

#include "engine3d/fixed_point.h"

TopBottom findTopBottom(const RasterVertex* vertices, int count) {
  TopBottom found{0, 0};
  for (int i = 1; i < count; ++i) {
    if (vertices[i].y < vertices[found.top].y) found.top = i;
    if (vertices[i].y > vertices[found.bottom].y) found.bottom = i;
  }
  return found;
}

namespace {

// One side of the polygon: walks the vertex list in one direction from the top vertex. x carries
// the rounding bias of one half so that x >> 16 is the nearest pixel edge. Both are 64-bit so that
// an edge less than a pixel tall (whose slope can pass 32 bits) is exact for the one row it serves.
struct EdgeWalker {
  int current;
  int direction;  // -1: backward (the left side), +1: forward (the right side)
  int64_t x = 0;
  int64_t slope = 0;
  int32_t rows = 0;  // rows from the present one whose centres lie above vertex current

  // The vertex after i (0 <= i < count) in the walking direction, round the list.
  int next(int i, int count) const {
    i += direction;
    if (i < 0) return i + count;
    if (i >= count) return i - count;
    return i;
  }

  // Steps past every vertex the row centre y has reached and sets up the edge it is now on. Only
  // called once the rows above vertex current are used up, so y is at or below it.
  void advanceTo(int32_t y, const RasterVertex* v, int count) {
    int from = current;
    int to = next(current, count);
    while (y >= v[to].y) {
      from = to;
      to = next(to, count);
    }
    const RasterVertex& P = v[from];
    const RasterVertex& Q = v[to];
    slope = ((int64_t(Q.x) - P.x) * 65536) / (int64_t(Q.y) - P.y);
    x = int64_t(P.x) + ((slope * (int64_t(y) - P.y)) >> 16) + 0x8000;
    current = to;
    rows = int32_t((int64_t(Q.y) - y + 0xFFFF) >> 16);
  }
};

}  // namespace

void rasterizePolygon(const RasterPolygon& polygon, int count, uint32_t* pixels, int32_t pitch) {
  assert(count >= 3 && count <= kMaxRasterVertices);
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
  for (int i = 0; i < count; ++i) near &= v[i].x > -(1 << 29) && v[i].x < (1 << 29);
  if (near) {
    edgeB = wrapAdd(wrapAdd(edgeB, fixedMul(dBdx, c)), 0x8000);
    edgeG = wrapAdd(wrapAdd(edgeG, fixedMul(dGdx, c)), 0x8000);
    edgeR = wrapAdd(wrapAdd(edgeR, fixedMul(dRdx, c)), 0x8000);
  }

  EdgeWalker left{tb.top, -1};
  EdgeWalker right{tb.top, +1};
  const SpanListRoutine drawSpans = polygon.spanList;

  SpanRow spans[kSpanListRows];
  SpanList list;
  list.rows = spans;
  list.stepB = dBdx;
  list.stepG = dGdx;
  list.stepR = dRdx;
  int32_t listed = 0;

  while (rowsLeft > 0) {
    if (left.rows == 0) left.advanceTo(y, v, count);
    if (right.rows == 0) right.advanceTo(y, v, count);
    // Rows up to the next vertex on either side walk both edges without looking at the list.
    int32_t run = left.rows < right.rows ? left.rows : right.rows;
    if (run > rowsLeft) run = rowsLeft;
    left.rows -= run;
    right.rows -= run;
    rowsLeft -= run;
    y += run * kFixedOne;
    for (; run > 0; --run) {
      int32_t xs = int32_t(left.x >> 16);
      int32_t xe = int32_t(right.x >> 16);
      // The row is written to the list either way and kept only when not empty: empty rows come
      // at the thin ends of a polygon, too irregularly for a branch to guess.
      SpanRow& span = spans[listed];
      span.dest = reinterpret_cast<uint32_t*>(row) + xs;
      span.count = xe - xs;
      if (near) {
        span.b = wrapAdd(edgeB, int32_t(uint32_t(dBdx) * uint32_t(xs)));
        span.g = wrapAdd(edgeG, int32_t(uint32_t(dGdx) * uint32_t(xs)));
        span.r = wrapAdd(edgeR, int32_t(uint32_t(dRdx) * uint32_t(xs)));
      } else {
        // From the top vertex to the centre of pixel xs.
        int32_t dx = int32_t((left.x & ~int64_t(0xFFFF)) - top.x + 0x8000);
        span.b = wrapAdd(wrapAdd(edgeB, fixedMul(dBdx, dx)), 0x8000);
        span.g = wrapAdd(wrapAdd(edgeG, fixedMul(dGdx, dx)), 0x8000);
        span.r = wrapAdd(wrapAdd(edgeR, fixedMul(dRdx, dx)), 0x8000);
      }
      listed += xs < xe;
      if (listed == kSpanListRows) {
        list.count = listed;
        drawSpans(list);
        listed = 0;
      }
      left.x += left.slope;
      right.x += right.slope;
      edgeB = wrapAdd(edgeB, dBdy);
      edgeG = wrapAdd(edgeG, dGdy);
      edgeR = wrapAdd(edgeR, dRdy);
      row += pitch;
    }
  }
  if (listed > 0) {
    list.count = listed;
    drawSpans(list);
  }
}
