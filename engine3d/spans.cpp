// Scalar span routines and the choice of form.
#include "engine3d/spans.h"

#include "engine3d/spans_pixel.h"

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

// SSE2 is part of the x86-64 baseline, so the choice is made when compiling.
void spanWrite(const SpanState& span) {
#if defined(__SSE2__)
  spanWriteSse2(span);
#else
  spanWriteScalar(span);
#endif
}

void spanAdd(const SpanState& span) {
#if defined(__SSE2__)
  spanAddSse2(span);
#else
  spanAddScalar(span);
#endif
}
