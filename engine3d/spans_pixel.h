// The per-pixel step of the span routines, shared by the scalar forms and the SIMD tails.
#pragma once

#include <cstdint>

#include "engine3d/spans.h"

// Three 8.8 channel accumulators and their steps, each 16 bits and wrapping.
struct SpanAccumulators {
  uint16_t b, g, r;
  uint16_t stepB, stepG, stepR;
};

inline SpanAccumulators spanAccumulators(const SpanState& span) {
  return {uint16_t(span.b >> 8),     uint16_t(span.g >> 8),     uint16_t(span.r >> 8),
          uint16_t(span.stepB >> 8), uint16_t(span.stepG >> 8), uint16_t(span.stepR >> 8)};
}

// 0x00RRGGBB from the accumulators' top bytes.
inline uint32_t spanColour(const SpanAccumulators& a) {
  return uint32_t(a.b >> 8) | (uint32_t(a.g >> 8) << 8) | (uint32_t(a.r >> 8) << 16);
}

inline void spanStep(SpanAccumulators& a) {
  a.b = uint16_t(a.b + a.stepB);
  a.g = uint16_t(a.g + a.stepG);
  a.r = uint16_t(a.r + a.stepR);
}

// Bytewise min(255, pixel + colour).
inline uint32_t addSaturated(uint32_t pixel, uint32_t colour) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t sum = ((pixel >> shift) & 0xFF) + ((colour >> shift) & 0xFF);
    out |= (sum > 255 ? 255 : sum) << shift;
  }
  return out;
}
