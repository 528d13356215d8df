// Additive blits and the constant-colour add: clipping, then the scalar reference kernels.
#include "gfx2d/blit.h"

#include <algorithm>

#include "gfx2d/kernels.h"
#include "gfx2d/pixel_ops.h"

// Adds pixels, weighted pixels or one constant colour onto an image. The blit entry points clip
// the rectangle first, turn its corners into pointers and hand over to kernels that work on bare
// pointers, byte pitches and sizes and do no clipping themselves. Those calls go through the
// pixelKernels table; the scalar loops here are the reference its faster entries have to
// reproduce.
static const uint32_t* rowAt(const uint32_t* pixels, int32_t pitch, int32_t y) {
  // The pitch counts bytes, hence the byte pointer, and the 64-bit product cannot overflow: row 3
  // at pitch 2560 starts 7680 bytes, or 1920 pixels, in.
  return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                           int64_t(y) * pitch);
}

static uint32_t* rowAt(uint32_t* pixels, int32_t pitch, int32_t y) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + int64_t(y) * pitch);
}

void addRectScalar(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                   int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* s = rowAt(src, srcPitch, y);
    uint32_t* d = rowAt(dst, dstPitch, y);
    for (int32_t x = 0; x < w; ++x) d[x] = pixel::addSaturated(d[x], s[x]);
  }
}

void addScaledRectScalar(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                         int32_t w, int32_t h, int32_t k) {
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* s = rowAt(src, srcPitch, y);
    uint32_t* d = rowAt(dst, dstPitch, y);
    // By the formula in blit.h, s = 200 with k = 16383 (factor 0.5) adds 99, while k = -16383
    // subtracts 100, because the shift rounds down.
    for (int32_t x = 0; x < w; ++x) d[x] = pixel::addScaled(d[x], s[x], k);
  }
}

void addColourRectScalar(uint32_t* dst, int32_t dstPitch, int32_t w, int32_t h, uint32_t colour) {
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* d = rowAt(dst, dstPitch, y);
    for (int32_t x = 0; x < w; ++x) d[x] = pixel::addSaturated(d[x], colour);
  }
}

void addRect(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch, int32_t w,
             int32_t h) {
  pixelKernels().addRect(src, srcPitch, dst, dstPitch, w, h);
}

void addScaledRect(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                   int32_t w, int32_t h, int32_t k) {
  pixelKernels().addScaledRect(src, srcPitch, dst, dstPitch, w, h, k);
}

void addColourRect(uint32_t* dst, int32_t dstPitch, int32_t w, int32_t h, uint32_t colour) {
  pixelKernels().addColourRect(dst, dstPitch, w, h, colour);
}

void blitAdd(const Image* src, Image* dst, int32_t sx, int32_t sy, int32_t dx, int32_t dy,
             int32_t w, int32_t h) {
  if (!clipBlit(sx, sy, dx, dy, w, h, src->width, src->height, dst->width, dst->height)) return;
  addRect(src->pixels + int64_t(sy) * src->width + sx, 4 * src->width,
          dst->pixels + int64_t(dy) * dst->width + dx, 4 * dst->width, w, h);
}

void blitAddScaled(const Image* src, Image* dst, int32_t sx, int32_t sy, int32_t dx, int32_t dy,
                   int32_t w, int32_t h, float factor) {
  if (!clipBlit(sx, sy, dx, dy, w, h, src->width, src->height, dst->width, dst->height)) return;
  // Outside [-1, 1] the weight would not fit the kernel's signed 16-bit multiply.
  int32_t k = int32_t(std::clamp(factor, -1.0f, 1.0f) * 32767);
  // The row is found in bytes and the column added in pixels, so sx = 5 moves 20 bytes.
  addScaledRect(rowAt(src->pixels, src->pitch, sy) + sx, src->pitch,
                rowAt(dst->pixels, dst->pitch, dy) + dx, dst->pitch, w, h, k);
}

void addColour(Image* image, uint32_t colour) {
  // The whole image is covered without regard to its clip, and the fourth byte of colour is added
  // like the others.
  addColourRect(image->pixels, image->pitch, image->width, image->height, colour);
}
