// SSE2 twin of the recursive blur: the four 16-bit words of one pixel's state in one register.
#include "gfx2d/kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

// Each pixel depends on the one before, so the gain is doing the four channels at once, and
// keeping the chain from one pixel to the next short. A step is s += mulhi(t - s, k) * 4 =: q. It
// carries the difference d = t - s from step to step instead of forming it from s: the next one is
// d' = (t' - s) - q, and t' - s does not wait for q, so only the product, the shift and one
// subtraction wait on d. The 16-bit words wrap, so the bits are the plain form's.
static inline __m128i stepOf(__m128i d, __m128i kc) {
  return _mm_slli_epi16(_mm_mulhi_epi16(d, kc), 2);
}

// The compiler would fold (t' - s) - q back into t' - (s + q), which waits on the whole step
// again; an empty statement that may change t' - s keeps the order. WebAssembly has no such
// statement, and its compiler's order is the engine's business anyway.
static inline __m128i held(__m128i v) {
#if defined(__x86_64__) || defined(__i386__)
  __asm__("" : "+x"(v));
#endif
  return v;
}

static inline __m128i nextDifference(__m128i target, __m128i s, __m128i q) {
  return _mm_sub_epi16(held(_mm_sub_epi16(target, s)), q);
}

static inline __m128i pixelWords(const uint8_t* p) {
  __m128i bytes = _mm_cvtsi32_si128(*reinterpret_cast<const int32_t*>(p));
  return _mm_slli_epi16(_mm_unpacklo_epi8(bytes, _mm_setzero_si128()), 7);
}

static inline __m128i scratchWords(const int16_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

void blurLinesSse2(uint32_t* first, int32_t pixelStep, int32_t lineStep, int32_t length,
                   int32_t lines, const BlurCoefficients& kc, int16_t (*scratch)[4]) {
  const __m128i k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kc.k));
  __m128i s = pixelWords(reinterpret_cast<const uint8_t*>(first));
  uint8_t* line = reinterpret_cast<uint8_t*>(first);
  for (int32_t n = 0; n < lines; ++n, line += lineStep) {
    const uint8_t* in = line;
    __m128i d = _mm_sub_epi16(pixelWords(in), s);
    for (int32_t i = 0; i < length; ++i) {
      const __m128i q = stepOf(d, k);
      if (i + 1 < length) {
        in += pixelStep;
        d = nextDifference(pixelWords(in), s, q);
      }
      s = _mm_add_epi16(s, q);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(scratch[i]), s);
    }
    uint8_t* out = line + int64_t(length - 1) * pixelStep;
    d = _mm_sub_epi16(scratchWords(scratch[length - 1]), s);
    for (int32_t i = length - 1; i >= 0; --i, out -= pixelStep) {
      const __m128i q = stepOf(d, k);
      if (i > 0) d = nextDifference(scratchWords(scratch[i - 1]), s, q);
      s = _mm_add_epi16(s, q);
      __m128i bytes = _mm_packus_epi16(_mm_srli_epi16(s, 7), _mm_setzero_si128());
      *reinterpret_cast<int32_t*>(out) = _mm_cvtsi128_si32(bytes);
    }
  }
}
#endif
