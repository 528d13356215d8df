// Antialiased lines between sub-pixel points, clipped to an image's clip rectangle.
#pragma once

#include <cstdint>

#include "gfx2d/image.h"
#include "gfx2d/kernels.h"

// Draws the line from (x0, y0) to (x1, y1) by blending colour into pairs of pixels across the
// minor axis (Wu style). It may touch one pixel past the clip rectangle: one row below it for
// mostly horizontal lines, one column right of it for mostly vertical ones, which for a full clip
// lands in the next row or in the allocation's slack. A line with an end point that is not a finite
// number, or one too far out to be cut to the clip rectangle in floats, draws nothing.
void drawLine(Image* image, float x0, float y0, float x1, float y1, uint32_t colour);
// The same with the given kernel table, for callers that draw many lines.
void drawLine(const PixelKernels& kernels, Image* image, float x0, float y0, float x1, float y1,
              uint32_t colour);

// Clips the line to clip and works out the pairs drawLine blends. False when nothing is drawn.
bool planLine(const ClipRect& clip, float x0, float y0, float x1, float y1, uint32_t colour,
              LineWalk* walk);
