// Fills the 2D library's kernel table of each level and hands out the one of the level in force.
#include "gfx2d/kernels.h"

namespace {

PixelKernels fillPixelKernels(KernelLevel level) {
  PixelKernels k{};
  k.name = kernelLevelName(level);
  switch (level) {
    case KernelLevel::Avx2:
#if defined(__x86_64__) && defined(__SSE2__)
      // Only these gain from wider registers: the fill and the plain adds are bound by memory,
      // the blur, the line and the glyph blend by their per-pixel dependencies or short rows.
      offerKernel(k.addScaledRect, addScaledRectAvx2);
      offerKernel(k.noiseRow, noiseRowAvx2);
      offerKernel(k.discFill, discFillAvx2);
      offerKernel(k.smoothNoise, smoothNoiseAvx2);
#endif
      [[fallthrough]];
    case KernelLevel::Sse2:
#if defined(__SSE2__)
      offerKernel(k.fillPixels, fillPixelsSse2);
      offerKernel(k.addRect, addRectSse2);
      offerKernel(k.addScaledRect, addScaledRectSse2);
      offerKernel(k.addColourRect, addColourRectSse2);
      offerKernel(k.blurLines, blurLinesSse2);
      offerKernel(k.noiseRow, noiseRowSse2);
      offerKernel(k.lineWalk, lineWalkSse2);
      offerKernel(k.discFill, discFillSse2);
      offerKernel(k.planDiscs, planDiscsSse2);
      offerKernel(k.smoothNoise, smoothNoiseSse2);
      offerKernel(k.coverageBlendRect, coverageBlendRectSse2);
#endif
      [[fallthrough]];
    case KernelLevel::Scalar:
      offerKernel(k.fillPixels, fillPixelsScalar);
      offerKernel(k.addRect, addRectScalar);
      offerKernel(k.addScaledRect, addScaledRectScalar);
      offerKernel(k.addColourRect, addColourRectScalar);
      offerKernel(k.blurLines, blurLinesScalar);
      offerKernel(k.noiseRow, noiseRowScalar);
      offerKernel(k.lineWalk, lineWalkScalar);
      offerKernel(k.discFill, discFillScalar);
      offerKernel(k.planDiscs, planDiscsScalar);
      offerKernel(k.smoothNoise, smoothNoiseScalar);
      offerKernel(k.coverageBlendRect, coverageBlendRectScalar);
  }
  return k;
}

using PixelKernelTables = KernelTables<PixelKernels, fillPixelKernels>;

}  // namespace

const PixelKernels& pixelKernels() { return PixelKernelTables::inForce(); }

const PixelKernels* pixelKernelsAt(KernelLevel level) { return PixelKernelTables::at(level); }
