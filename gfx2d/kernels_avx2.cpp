// AVX2 twins of the two kernels that are bound by arithmetic, not memory: eight pixels per step,
// the remainder handed to the SSE2 forms.
//
// This file alone is compiled for AVX2 and is only reached after a processor check. It includes no
// shared inline code: a copy of such code built here could be the one the linker keeps for all.
#include "gfx2d/kernels.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>

static inline __m256i load8(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

static inline void store8(uint32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

static inline const uint32_t* rowAt(const uint32_t* p, int32_t pitch, int32_t y) {
  return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(p) + int64_t(y) * pitch);
}

static inline uint32_t* rowAt(uint32_t* p, int32_t pitch, int32_t y) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(p) + int64_t(y) * pitch);
}

void addScaledRectAvx2(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                       int32_t w, int32_t h, int32_t k) {
  const __m256i zero = _mm256_setzero_si256();
  const int16_t k16 = int16_t(k);
  const __m256i kv = _mm256_set_epi16(0, k16, k16, k16, 0, k16, k16, k16, 0, k16, k16, k16, 0, k16,
                                      k16, k16);
  int32_t body = w & ~7;
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* s = rowAt(src, srcPitch, y);
    uint32_t* d = rowAt(dst, dstPitch, y);
    for (int32_t x = 0; x < body; x += 8) {
      // Unpacking works within each 128-bit half, and packing undoes it in the same order.
      __m256i sp = load8(s + x);
      __m256i dp = load8(d + x);
      __m256i lo = _mm256_add_epi16(
          _mm256_unpacklo_epi8(dp, zero),
          _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_unpacklo_epi8(sp, zero), 1), kv));
      __m256i hi = _mm256_add_epi16(
          _mm256_unpackhi_epi8(dp, zero),
          _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_unpackhi_epi8(sp, zero), 1), kv));
      store8(d + x, _mm256_packus_epi16(lo, hi));
    }
  }
  if (body < w) addScaledRectSse2(src + body, srcPitch, dst + body, dstPitch, w - body, h, k);
}

void noiseRowAvx2(uint32_t* row, int32_t w, int32_t mul, int32_t add) {
  const __m256i zero = _mm256_setzero_si256();
  // Bytes unpacked into the high half of words, so one multiply-high gives (c * mul) >> 8; the
  // fourth word gets mul 0 and add 0.
  const int16_t m16 = int16_t(mul), a16 = int16_t(add);
  const __m256i m = _mm256_set_epi16(0, m16, m16, m16, 0, m16, m16, m16, 0, m16, m16, m16, 0, m16,
                                     m16, m16);
  const __m256i a = _mm256_set_epi16(0, a16, a16, a16, 0, a16, a16, a16, 0, a16, a16, a16, 0, a16,
                                     a16, a16);
  int32_t i = 0;
  for (; i + 8 <= w; i += 8) {
    __m256i p = load8(row + i);
    __m256i lo = _mm256_adds_epu16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, p), m), a);
    __m256i hi = _mm256_adds_epu16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, p), m), a);
    store8(row + i, _mm256_packus_epi16(lo, hi));
  }
  if (i < w) noiseRowSse2(row + i, w - i, mul, add);
}
#endif
