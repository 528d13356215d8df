// Scalar span routines and the choice of form.
#include "engine3d/spans.h"

#include "engine3d/spans_pixel.h"

// Draws spans a pixel at a time, stepping the colour after each pixel so the first takes the
// span's start colour; the list forms run one span routine over the rows in list order. A count of
// 0 or less draws nothing.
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
    // Reads the pixel already there, so drawing a span twice adds its colour twice.
    span.dest[i] = addSaturated(span.dest[i], spanColour(a));
    spanStep(a);
  }
}

namespace {

template <SpanRoutine kRoutine>
void eachRow(const SpanList& list) {
  // One state serves the whole list: the steps are set once, and each row replaces only its
  // destination, count and start colour.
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
