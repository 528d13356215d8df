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

namespace {

template <SpanRoutine kRoutine>
void eachRow(const SpanList& list) {
  SpanState span;
  span.stepB = list.stepB;
  span.stepG = list.stepG;
  span.stepR = list.stepR;
  for (int32_t i = 0; i < list.count; ++i) {
    const SpanRow& row = list.rows[i];
    span.dest = row.dest;
    span.count = row.count;
    span.b = row.b;
    span.g = row.g;
    span.r = row.r;
    kRoutine(span);
  }
}

}  // namespace

void spanListWriteScalar(const SpanList& list) { eachRow<spanWriteScalar>(list); }
void spanListAddScalar(const SpanList& list) { eachRow<spanAddScalar>(list); }
#if defined(__SSE2__)
void spanListWriteSse2(const SpanList& list) { eachRow<spanWriteSse2>(list); }
void spanListAddSse2(const SpanList& list) { eachRow<spanAddSse2>(list); }
#endif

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

#if defined(__x86_64__) && defined(__SSE2__)
bool spansHaveAvx2() {
  // The first call may come from a global constructor, before the processor data is set up.
  static const bool supported = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return supported;
}
#endif

SpanRoutine fastestSpanWrite() {
#if defined(__x86_64__) && defined(__SSE2__)
  if (spansHaveAvx2()) return spanWriteAvx2;
#endif
  return spanWrite;
}

SpanRoutine fastestSpanAdd() {
#if defined(__x86_64__) && defined(__SSE2__)
  if (spansHaveAvx2()) return spanAddAvx2;
#endif
  return spanAdd;
}

SpanListRoutine fastestSpanListWrite() {
#if defined(__x86_64__) && defined(__SSE2__)
  if (spansHaveAvx2()) return spanListWriteAvx2;
#endif
#if defined(__SSE2__)
  return spanListWriteSse2;
#else
  return spanListWriteScalar;
#endif
}

SpanListRoutine fastestSpanListAdd() {
#if defined(__x86_64__) && defined(__SSE2__)
  if (spansHaveAvx2()) return spanListAddAvx2;
#endif
#if defined(__SSE2__)
  return spanListAddSse2;
#else
  return spanListAddScalar;
#endif
}
