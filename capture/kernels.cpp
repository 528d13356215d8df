// Fills the capture tool's kernel table of each level and hands out the one of the level in force.
#include "capture/kernels.h"

namespace {

// Enters at the asked level and falls through to the lower ones, best form first: Avx2 is offered
// the Avx2, Sse2 and Scalar forms in that order, Scalar only its own. Where the build lacks SSE2,
// the two upper cases offer nothing and every level gets the scalar forms alone.
CaptureKernels fillCaptureKernels(KernelLevel level) {
  // Value-initialised, so both pointers are null before the first offer.
  CaptureKernels k{};
  switch (level) {
    case KernelLevel::Avx2:
#if defined(__x86_64__) && defined(__SSE2__)
      offerKernel(k.convertToYuv420, convertToYuv420Avx2);
      offerKernel(k.convertScaledToYuv420, convertScaledToYuv420Avx2);
#endif
      [[fallthrough]];
    case KernelLevel::Sse2:
#if defined(__SSE2__)
      offerKernel(k.convertToYuv420, convertToYuv420Sse2);
      offerKernel(k.convertScaledToYuv420, convertScaledToYuv420Sse2);
#endif
      [[fallthrough]];
    case KernelLevel::Scalar:
      offerKernel(k.convertToYuv420, convertToYuv420Scalar);
      offerKernel(k.convertScaledToYuv420, convertScaledToYuv420Scalar);
  }
  return k;
}

using CaptureKernelTables = KernelTables<CaptureKernels, fillCaptureKernels>;

}  // namespace

const CaptureKernels& captureKernels() { return CaptureKernelTables::inForce(); }

const CaptureKernels* captureKernelsAt(KernelLevel level) { return CaptureKernelTables::at(level); }
