// The capture tool's kernels: one table a kernel level, the forms behind it in yuv.h.
#pragma once

#include "base/kernel_level.h"
#include "capture/yuv.h"

struct CaptureKernels {
  ConvertToYuv420 convertToYuv420;
  void (*convertScaledToYuv420)(ScaledYuv420* c, const uint32_t* pixels, int pitch, int firstRow,
                                int endRow, uint8_t* y, int yPitch, uint8_t* u, int uPitch,
                                uint8_t* v, int vPitch);
};

// The table of the kernel level in force (base/kernel_level.h).
const CaptureKernels& captureKernels();
// The table of one level; null above the best this machine runs.
const CaptureKernels* captureKernelsAt(KernelLevel level);
