// Builds the kernel tables and picks the fastest one the processor runs, once.
#include "gfx2d/kernels.h"

const PixelKernels& scalarKernels() {
  static const PixelKernels table = {
      "scalar",         fillPixelsScalar, addRectScalar,  addScaledRectScalar, addColourRectScalar,
      blurLinesScalar,  noiseRowScalar,   lineWalkScalar, discFillScalar,
  };
  return table;
}

const PixelKernels* sse2Kernels() {
#if defined(__SSE2__)
  static const PixelKernels table = {
      "sse2",        fillPixelsSse2, addRectSse2,  addScaledRectSse2, addColourRectSse2,
      blurLinesSse2, noiseRowSse2,   lineWalkSse2, discFillSse2,
  };
  return &table;
#else
  return nullptr;
#endif
}

#if defined(__x86_64__) && defined(__SSE2__)
void addScaledRectAvx2(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                       int32_t w, int32_t h, int32_t k);
void noiseRowAvx2(uint32_t* row, int32_t w, int32_t mul, int32_t add);
void discFillAvx2(uint32_t* pixels, int32_t pitch, const DiscRaster& disc);
#endif

const PixelKernels* avx2Kernels() {
#if defined(__x86_64__) && defined(__SSE2__)
  // Only the weighted add, the row noise and the disc gain from wider registers: the fill and the
  // plain adds are bound by memory, the blur and the line by their per-pixel dependencies.
  static const PixelKernels table = {
      "avx2",        fillPixelsSse2, addRectSse2,  addScaledRectAvx2, addColourRectSse2,
      blurLinesSse2, noiseRowAvx2,   lineWalkSse2, discFillAvx2,
  };
  // The first call may come from a global constructor, before the processor data is set up.
  static const bool supported = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return supported ? &table : nullptr;
#else
  return nullptr;
#endif
}

const PixelKernels& pixelKernels() {
  static const PixelKernels& chosen = [] () -> const PixelKernels& {
    if (const PixelKernels* avx2 = avx2Kernels()) return *avx2;
    if (const PixelKernels* sse2 = sse2Kernels()) return *sse2;
    return scalarKernels();
  }();
  return chosen;
}
