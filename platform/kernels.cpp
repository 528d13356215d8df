// Fills the platform layer's kernel table of each level and hands out the one in force.
#include "platform/kernels.h"

#include "platform/copy_rect.h"

namespace {

PlatformKernels fillPlatformKernels(KernelLevel level) {
  PlatformKernels k{};
  switch (level) {
    case KernelLevel::Avx2:
    case KernelLevel::Sse2:
      // The C library's copy stands for every SIMD level: it picks its own moves, and gives the
      // same bytes.
      offerKernel(k.copyRect, copyRectLibrary);
      [[fallthrough]];
    case KernelLevel::Scalar:
      offerKernel(k.copyRect, copyRectScalar);
  }
  return k;
}

using PlatformKernelTables = KernelTables<PlatformKernels, fillPlatformKernels>;

}  // namespace

const PlatformKernels& platformKernels() { return PlatformKernelTables::inForce(); }
