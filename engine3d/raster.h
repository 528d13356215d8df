// Gouraud rasterizer: fills a convex screen polygon in 16.16 fixed point, one plane per channel.
#pragma once

#include <cstdint>

#include "engine3d/spans.h"

// Screen position in pixels and colour on a 0-255 scale, all 16.16.
struct RasterVertex {
  int32_t x = 0, y = 0;
  int32_t b = 0, g = 0, r = 0;
};

// The most vertices a clipped triangle can have.
constexpr int kMaxRasterVertices = 8;

// Only the top vertex's colour is used; the gradients (16.16 per pixel right and per row down)
// give every other pixel's colour.
struct RasterPolygon {
  RasterVertex vertices[kMaxRasterVertices];
  SpanListRoutine spanList = nullptr;
  int32_t dBdx = 0, dGdx = 0, dRdx = 0;
  int32_t dBdy = 0, dGdy = 0, dRdy = 0;
};

constexpr int32_t kSpanListRows = 64;

struct TopBottom {
  int top;
  int bottom;
};

// Indices of the first vertex with the least y and the first with the greatest y.
TopBottom findTopBottom(const RasterVertex* vertices, int count);

// Fills the polygon's count (3..8) vertices, handing its non-empty spans to its span list routine
// top to bottom, a list of up to kSpanListRows at a time. Rows and columns are sampled at pixel
// centres. Vertices must lie inside the target: nothing is clipped. Only polygons whose vertex
// order runs clockwise on screen (y down) draw. Given spanListWriteAvx2 or spanListAddAvx2, a
// polygon whose every x is within 2^13 pixels of 0 is drawn as its rows are walked instead, to the
// same pixels, with no list handed over.
void rasterizePolygon(const RasterPolygon& polygon, int count, uint32_t* pixels, int32_t pitch);
