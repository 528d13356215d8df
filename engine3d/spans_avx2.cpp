// AVX2 span routines, one span or a polygon's list of them.
//
// This file is compiled for AVX2 and is only reached after a processor check. The only inline code
// it includes is spans_avx2.h's, shared with other AVX2 files alone: a copy of code shared with
// the rest, built here, could be the one the linker keeps for all.
#include "engine3d/spans.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include "engine3d/spans_avx2.h"

namespace {

Accumulators8 accumulators8(const SpanState& span) {
  return accumulators8(span.b, span.g, span.r, offsets8(span.stepB, span.stepG, span.stepR));
}

template <bool kAdd>
void drawList8(const SpanList& list) {
  const Offsets8 o = offsets8(list.stepB, list.stepG, list.stepR);
  for (int32_t i = 0; i < list.count; ++i) {
    const SpanRow& row = list.rows[i];
    drawSpan8<kAdd>(row.dest, row.count, accumulators8(row.b, row.g, row.r, o));
  }
}

}  // namespace

void spanWriteAvx2(const SpanState& span) {
  drawSpan8<false>(span.dest, span.count, accumulators8(span));
}

void spanAddAvx2(const SpanState& span) {
  drawSpan8<true>(span.dest, span.count, accumulators8(span));
}

void spanListWriteAvx2(const SpanList& list) { drawList8<false>(list); }
void spanListAddAvx2(const SpanList& list) { drawList8<true>(list); }

#endif
