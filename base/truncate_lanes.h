// Four floats truncated toward zero to 32-bit integers, with x86's result (0x80000000) for NaN and
// for values out of range, wherever the SSE2 kernels are built.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

inline __m128i truncateLanes(__m128 v) {
#if defined(__wasm_simd128__)
  // The SSE header's form converts a lane at a time; the saturating truncation differs from x86
  // only where v is not below 2^31 (too large, or NaN), and there x86 gives 0x80000000.
  const v128_t t = wasm_i32x4_trunc_sat_f32x4(v128_t(v));
  const v128_t below = wasm_f32x4_lt(v128_t(v), wasm_f32x4_splat(2147483648.0f));
  return __m128i(wasm_v128_bitselect(t, wasm_i32x4_splat(int32_t(0x80000000u)), below));
#else
  return _mm_cvttps_epi32(v);
#endif
}
#endif
