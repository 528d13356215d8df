// The rasterizer's edge walker and what its AVX2 row walk is handed, shared by the plain and the
// AVX2 rasterizer.
//
// Its one inline function is static, so nothing here is shared inline code: the AVX2 file is
// compiled for AVX2, and a copy of shared inline code made there could be the one the linker keeps
// for all.
#pragma once

#include <cstdint>

#include "engine3d/raster.h"
#include "engine3d/spans.h"

// One side of the polygon: walks the vertex list in one direction from the top vertex. x carries
// the rounding bias of one half so that x >> 16 is the nearest pixel edge. Both are 64-bit so that
// an edge less than a pixel tall (whose slope can pass 32 bits) is exact for the one row it serves.
struct EdgeWalker {
  int current;
  int direction;  // -1: backward (the left side), +1: forward (the right side)
  int64_t x = 0;
  int64_t slope = 0;
  int32_t rows = 0;  // rows from the present one whose centres lie above vertex current
};

// Steps the edge past every vertex the row centre y has reached and sets up the edge it is now on.
// Only called once the rows above vertex current are used up, so y is at or below it. Static: each
// file that calls it, the AVX2 one too, builds its own copy, so that the row walks have it inline
// without sharing code built for AVX2.
static inline void advanceEdge(EdgeWalker& e, int32_t y, const RasterVertex* v, int count) {
  // The vertex after i walking in the edge's direction, round the list.
  auto next = [&](int i) {
    i += e.direction;
    return i < 0 ? i + count : i >= count ? i - count : i;
  };
  int from = e.current;
  int to = next(e.current);
  while (y >= v[to].y) {
    from = to;
    to = next(to);
  }
  const RasterVertex& P = v[from];
  const RasterVertex& Q = v[to];
  e.slope = ((int64_t(Q.x) - P.x) * 65536) / (int64_t(Q.y) - P.y);
  e.x = int64_t(P.x) + ((e.slope * (int64_t(y) - P.y)) >> 16) + 0x8000;
  e.current = to;
  e.rows = int32_t((int64_t(Q.y) - y + 0xFFFF) >> 16);
}

// A polygon whose every x is within 2^13 pixels of 0, from its first row on: its colours at
// column 0 of that row (rounding bias included) and its colour steps, laid out blue, green, red, 0.
struct NearRows {
  const RasterVertex* v;
  int count;
  uint8_t* row;
  int32_t pitch;
  int32_t y;
  int32_t rowsLeft;
  int32_t edge[4];
  int32_t dx[4];
  int32_t dy[4];
};

// What the row walk needs of the polygon besides its colours.
struct RowWalk {
  const RasterVertex* v;
  int count;
  SpanListRoutine drawSpans;
  SpanRow* spans;  // the rows list points at
  SpanList* list;
  uint8_t* row;
  int32_t pitch;
  int32_t y;
  int32_t rowsLeft;
  int32_t topX;
};

// A polygon's colours down the column through its top vertex at its first row (rounding bias
// included), and its colour steps.
struct ColumnColours {
  int32_t edgeB, edgeG, edgeR;
  int32_t dBdx, dGdx, dRdx;
  int32_t dBdy, dGdy, dRdy;
};

// Walks every row of a polygon whose every x is within 2^13 pixels of 0, listing its non-empty
// spans and handing full lists to w.drawSpans; returns how many are listed and not yet handed over.
int32_t listNearRowsScalar(RowWalk& w, EdgeWalker& left, EdgeWalker& right,
                           const ColumnColours& colours);
#if defined(__SSE2__)
// The same, the three colours stepped side by side in SIMD lanes.
int32_t listNearRowsSse2(RowWalk& w, EdgeWalker& left, EdgeWalker& right,
                         const ColumnColours& colours);
#endif

#if defined(__x86_64__) && defined(__SSE2__)
// Every row of the polygon drawn straight from the edge walk, with no span list between, as
// spanListWriteAvx2 and spanListAddAvx2 would draw the rows the plain walk lists. Only to be
// called where the processor has AVX2.
void drawNearRowsWriteAvx2(const NearRows& rows, EdgeWalker& left, EdgeWalker& right);
void drawNearRowsAddAvx2(const NearRows& rows, EdgeWalker& left, EdgeWalker& right);
// A triangle whose every x is within 2^13 pixels of 0 drawn the same way from its vertices and
// colour steps alone, to the same pixels.
void drawNearTriangleWriteAvx2(const RasterPolygon& polygon, uint32_t* pixels, int32_t pitch);
void drawNearTriangleAddAvx2(const RasterPolygon& polygon, uint32_t* pixels, int32_t pitch);
#endif
