// SSE2 span routines: four pixels per step, each pixel's 8.8 channels in four 16-bit lanes.
#include "engine3d/spans.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "engine3d/spans_pixel.h"

namespace {

// Lanes of pixels i and i + 1 in one register, pixels i + 2 and i + 3 in the other, laid out
// b, g, r, 0 as in the pixel's bytes; the tail finishes with the scalar step from where they are.
struct WideAccumulators {
  __m128i low, high, step4;
};

WideAccumulators wideAccumulators(const SpanAccumulators& a) {
  const short b = short(a.b), g = short(a.g), r = short(a.r);
  const short sb = short(a.stepB), sg = short(a.stepG), sr = short(a.stepR);
  __m128i start = _mm_setr_epi16(b, g, r, 0, b, g, r, 0);
  __m128i step = _mm_setr_epi16(sb, sg, sr, 0, sb, sg, sr, 0);
  __m128i second = _mm_setr_epi16(0, 0, 0, 0, sb, sg, sr, 0);  // pixel i + 1 is one step on
  WideAccumulators w;
  w.low = _mm_add_epi16(start, second);
  w.high = _mm_add_epi16(w.low, _mm_add_epi16(step, step));
  w.step4 = _mm_slli_epi16(step, 2);
  return w;
}

// Four packed 0x00RRGGBB colours from the accumulators' top bytes.
inline __m128i wideColours(const WideAccumulators& w) {
  return _mm_packus_epi16(_mm_srli_epi16(w.low, 8), _mm_srli_epi16(w.high, 8));
}

inline void wideStep(WideAccumulators& w) {
  w.low = _mm_add_epi16(w.low, w.step4);
  w.high = _mm_add_epi16(w.high, w.step4);
}

// The scalar accumulators after `done` pixels, for the tail.
inline void advance(SpanAccumulators& a, int32_t done) {
  a.b = uint16_t(a.b + uint32_t(a.stepB) * uint32_t(done));
  a.g = uint16_t(a.g + uint32_t(a.stepG) * uint32_t(done));
  a.r = uint16_t(a.r + uint32_t(a.stepR) * uint32_t(done));
}

}  // namespace

void spanWriteSse2(const SpanState& span) {
  SpanAccumulators a = spanAccumulators(span);
  WideAccumulators w = wideAccumulators(a);
  uint32_t* dest = span.dest;
  int32_t i = 0;
  for (; i + 4 <= span.count; i += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), wideColours(w));
    wideStep(w);
  }
  advance(a, i);
  for (; i < span.count; ++i) {
    dest[i] = spanColour(a);
    spanStep(a);
  }
}

void spanAddSse2(const SpanState& span) {
  SpanAccumulators a = spanAccumulators(span);
  WideAccumulators w = wideAccumulators(a);
  uint32_t* dest = span.dest;
  int32_t i = 0;
  for (; i + 4 <= span.count; i += 4) {
    __m128i* p = reinterpret_cast<__m128i*>(dest + i);
    _mm_storeu_si128(p, _mm_adds_epu8(_mm_loadu_si128(p), wideColours(w)));
    wideStep(w);
  }
  advance(a, i);
  for (; i < span.count; ++i) {
    dest[i] = addSaturated(dest[i], spanColour(a));
    spanStep(a);
  }
}

#endif
