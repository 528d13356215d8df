// The glyph blend kernel's plain form.
#include "gfx2d/kernels.h"
#include "gfx2d/pixel_ops.h"

// The mask holds one coverage byte per pixel; a zero or negative w or h draws nothing.
void coverageBlendRectScalar(const uint8_t* mask, int32_t maskPitch, uint32_t colour,
                             uint32_t* dst, int32_t dstPitch, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* m = mask + y * maskPitch;
    // dstPitch is in bytes, hence the byte pointer.
    uint32_t* d = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + y * dstPitch);
    for (int32_t x = 0; x < w; ++x) d[x] = pixel::coverageBlend(d[x], colour, m[x]);
  }
}
