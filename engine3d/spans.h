// Horizontal span routines of the Gouraud rasterizer: store or saturating-add a shaded run.
#pragma once

#include <cstdint>

// One span: count (>= 1) pixels from dest. Colours are 16.16 on a 0-255 scale and already hold the
// rounding bias of one half; steps are the per-pixel changes.
struct SpanState {
  uint32_t* dest = nullptr;
  int32_t count = 0;
  int32_t b = 0, g = 0, r = 0;
  int32_t stepB = 0, stepG = 0, stepR = 0;
};

using SpanRoutine = void (*)(const SpanState& span);

// A polygon's spans handed over together: one call per polygon rather than one per row, and the
// steps, which the whole polygon shares, set up once.
struct SpanRow {
  uint32_t* dest;
  int32_t count;  // >= 1
  int32_t b, g, r;
};
struct SpanList {
  const SpanRow* rows = nullptr;
  int32_t count = 0;
  int32_t stepB = 0, stepG = 0, stepR = 0;
};
using SpanListRoutine = void (*)(const SpanList& list);

// Each channel runs in a 16-bit 8.8 accumulator: start (colour >> 8), step (step >> 8), both
// truncated to 16 bits, wrapping; the pixel byte is the accumulator's top byte. Values leaving
// 0..255 wrap, they are not clamped.
// spanWrite stores 0x00RRGGBB; spanAdd adds each byte with saturation at 255 (byte 3 keeps its
// value). Every form gives the scalar form's bytes.
// The forms of the kernel level in force are in the engine's table (engine3d/kernels.h).

// Every row of the list as the span routine of the same name would draw it, in order.
void spanListWriteScalar(const SpanList& list);
void spanListAddScalar(const SpanList& list);
#if defined(__SSE2__)
void spanListWriteSse2(const SpanList& list);
void spanListAddSse2(const SpanList& list);
#endif
#if defined(__x86_64__) && defined(__SSE2__)
void spanListWriteAvx2(const SpanList& list);
void spanListAddAvx2(const SpanList& list);
#endif

// The plain forms, the reference the SIMD twins are tested against.
void spanWriteScalar(const SpanState& span);
void spanAddScalar(const SpanState& span);
#if defined(__SSE2__)
void spanWriteSse2(const SpanState& span);
void spanAddSse2(const SpanState& span);
#endif
#if defined(__x86_64__) && defined(__SSE2__)
// Only to be called where the processor has AVX2.
void spanWriteAvx2(const SpanState& span);
void spanAddAvx2(const SpanState& span);
#endif
