// Builds the kernel tables and hands out the one of the kernel level in force.
#include "gfx2d/kernels.h"

#include "base/kernel_level.h"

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
  return bestKernelLevel() == KernelLevel::Avx2 ? &table : nullptr;
#else
  return nullptr;
#endif
}

const PixelKernels& pixelKernels() {
  // Cached per level, so a call costs a load and a branch.
  static const PixelKernels* const tables[] = {&scalarKernels(), sse2Kernels(), avx2Kernels()};
  const PixelKernels* chosen = tables[int(kernelLevel())];
  return chosen != nullptr ? *chosen : scalarKernels();
}
