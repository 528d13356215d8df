// The platform layer's kernels: one table a kernel level, the forms behind it in copy_rect.h.
#pragma once

#include <cstdint>

#include "base/kernel_level.h"

struct PlatformKernels {
  void (*copyRect)(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, int32_t w,
                   int32_t h);
};

// The table of the kernel level in force (base/kernel_level.h).
const PlatformKernels& platformKernels();
