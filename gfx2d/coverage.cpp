// The glyph blend kernel: plain form, and the choice of the form the font draws with.
#include "gfx2d/font.h"

#include "base/kernel_level.h"

// Blends a rectangle through an 8-bit mask, with the SSE2 kernel when it is compiled in and
// kernelLevel() allows it, otherwise pixel by pixel in the loop here.
void coverageBlendRectScalar(const uint8_t* mask, int maskPitch, uint32_t colour, uint32_t* dst,
                             int dstPitch, int w, int h) {
  for (int y = 0; y < h; ++y) {
    const uint8_t* m = mask + y * maskPitch;
    // dstPitch counts bytes, so the row step is taken on a byte pointer; stepping dst itself would
    // go four times too far.
    uint32_t* d = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + y * dstPitch);
    for (int x = 0; x < w; ++x) d[x] = coverageBlendPixel(d[x], colour, m[x]);
  }
}

void coverageBlendRect(const uint8_t* mask, int maskPitch, uint32_t colour, uint32_t* dst,
                       int dstPitch, int w, int h) {
#if defined(__SSE2__)
  if (kernelLevel() >= KernelLevel::Sse2) {
    coverageBlendRectSse2(mask, maskPitch, colour, dst, dstPitch, w, h);
    return;
  }
#endif
  coverageBlendRectScalar(mask, maskPitch, colour, dst, dstPitch, w, h);
}
