// AVX2 twins of the wide kernels: eight pixels per step, the remainder handed to the SSE2 forms.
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

void fillPixelsAvx2(uint32_t* dst, uint32_t value, int32_t byteCount) {
  int32_t count = byteCount / 4;
  int32_t i = 0;
  // Align the stores; the few pixels before and after go to the SSE2 form.
  int32_t head = int32_t(((32 - (reinterpret_cast<uintptr_t>(dst) & 31)) & 31) / 4);
  if ((reinterpret_cast<uintptr_t>(dst) & 3) != 0 || head > count) head = count;
  fillPixelsSse2(dst, value, head * 4);
  i = head;
  const __m256i v = _mm256_set1_epi32(int32_t(value));
  for (; i + 16 <= count; i += 16) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i), v);
    _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i + 8), v);
  }
  fillPixelsSse2(dst + i, value, (count - i) * 4);
}

void addRectAvx2(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch, int32_t w,
                 int32_t h) {
  int32_t body = w & ~7;
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* s = rowAt(src, srcPitch, y);
    uint32_t* d = rowAt(dst, dstPitch, y);
    for (int32_t x = 0; x < body; x += 8) store8(d + x, _mm256_adds_epu8(load8(d + x), load8(s + x)));
  }
  if (body < w) addRectSse2(src + body, srcPitch, dst + body, dstPitch, w - body, h);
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

void addColourRectAvx2(uint32_t* dst, int32_t dstPitch, int32_t w, int32_t h, uint32_t colour) {
  const __m256i c = _mm256_set1_epi32(int32_t(colour));
  int32_t body = w & ~7;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* d = rowAt(dst, dstPitch, y);
    for (int32_t x = 0; x < body; x += 8) store8(d + x, _mm256_adds_epu8(load8(d + x), c));
  }
  if (body < w) addColourRectSse2(dst + body, dstPitch, w - body, h, colour);
}

void noiseRowAvx2(uint32_t* row, int32_t w, int32_t mul, int32_t add) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i m = _mm256_set1_epi16(int16_t(mul));
  const __m256i a = _mm256_set1_epi16(int16_t(add));
  const __m256i colourBytes = _mm256_set1_epi32(0x00FFFFFF);
  int32_t i = 0;
  for (; i + 8 <= w; i += 8) {
    __m256i p = load8(row + i);
    __m256i lo = _mm256_adds_epu16(
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), m), 8), a);
    __m256i hi = _mm256_adds_epu16(
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), m), 8), a);
    store8(row + i, _mm256_and_si256(_mm256_packus_epi16(lo, hi), colourBytes));
  }
  if (i < w) noiseRowSse2(row + i, w - i, mul, add);
}
#endif
