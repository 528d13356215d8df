// Scalar span routines and the choice of form.
#include "engine3d/spans.h"

#include "engine3d/spans_pixel.h"
#include "base/kernel_level.h"

void spanWriteScalar(const SpanState& span) {
  SpanAccumulators a = spanAccumulators(span);
  for (int32_t i = 0; i < span.count; ++i) {
    span.dest[i] = spanColour(a);
    spanStep(a);
  }
}

void spanAddScalar(const SpanState& span) {
  SpanAccumulators a = spanAccumulators(span);
  for (int32_t i = 0; i < span.count; ++i) {
    span.dest[i] = addSaturated(span.dest[i], spanColour(a));
    spanStep(a);
  }
}

SpanRoutine spanWriteKernel() {
  switch (kernelLevel()) {
#if defined(__x86_64__) && defined(__SSE2__)
    case KernelLevel::Avx2: return spanWriteAvx2;
#endif
#if defined(__SSE2__)
    case KernelLevel::Sse2: return spanWriteSse2;
#endif
    default: return spanWriteScalar;
  }
}

SpanRoutine spanAddKernel() {
  switch (kernelLevel()) {
#if defined(__x86_64__) && defined(__SSE2__)
    case KernelLevel::Avx2: return spanAddAvx2;
#endif
#if defined(__SSE2__)
    case KernelLevel::Sse2: return spanAddSse2;
#endif
    default: return spanAddScalar;
  }
}
