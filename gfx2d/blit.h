// Saturating additive blits and the constant-colour add, with the kernels behind them.
#pragma once

#include <cstdint>

#include "gfx2d/image.h"

// Adds the w x h rectangle at (sx, sy) of src onto dst at (dx, dy), every byte saturating at 255.
// The rectangle is clipped with clipBlit against both images' full extents (not their clips).
void blitAdd(const Image* src, Image* dst, int32_t sx, int32_t sy, int32_t dx, int32_t dy,
             int32_t w, int32_t h);

// The same rectangle weighted by factor in [-1, 1] (clamped to it): each colour channel
// d = clamp(d + ((2s * k) >> 16), 0, 255) with k = trunc(factor * 32767); the fourth byte is kept.
// Factor 1 turns a source 255 into 254, factor 0 adds nothing, a negative factor subtracts.
void blitAddScaled(const Image* src, Image* dst, int32_t sx, int32_t sy, int32_t dx, int32_t dy,
                   int32_t w, int32_t h, float factor);

// Adds colour to every pixel, every byte saturating at 255.
void addColour(Image* image, uint32_t colour);

// The kernels of the three operations, through the fastest table (see gfx2d/kernels.h).
void addRect(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch, int32_t w,
             int32_t h);
void addScaledRect(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                   int32_t w, int32_t h, int32_t k);
void addColourRect(uint32_t* dst, int32_t dstPitch, int32_t w, int32_t h, uint32_t colour);
