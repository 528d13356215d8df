// SSE2 twin of the recursive blur: the four 16-bit words of one pixel's state in one register.
#include "gfx2d/kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

// Each pixel depends on the one before, so the gain is doing the four channels at once.
static inline __m128i blurStep(__m128i s, __m128i target, __m128i kc) {
  return _mm_add_epi16(s, _mm_slli_epi16(_mm_mulhi_epi16(_mm_sub_epi16(target, s), kc), 2));
}

static inline __m128i pixelWords(const uint8_t* p) {
  __m128i bytes = _mm_cvtsi32_si128(*reinterpret_cast<const int32_t*>(p));
  return _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
}

void blurLinesSse2(uint32_t* first, int32_t pixelStep, int32_t lineStep, int32_t length,
                   int32_t lines, const BlurCoefficients& kc, int16_t (*scratch)[4]) {
  const __m128i k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kc.k));
  __m128i s = _mm_slli_epi16(pixelWords(reinterpret_cast<const uint8_t*>(first)), 7);
  uint8_t* line = reinterpret_cast<uint8_t*>(first);
  for (int32_t n = 0; n < lines; ++n, line += lineStep) {
    const uint8_t* in = line;
    for (int32_t i = 0; i < length; ++i, in += pixelStep) {
      s = blurStep(s, _mm_slli_epi16(pixelWords(in), 7), k);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(scratch[i]), s);
    }
    uint8_t* out = line + int64_t(length - 1) * pixelStep;
    for (int32_t i = length - 1; i >= 0; --i, out -= pixelStep) {
      s = blurStep(s, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(scratch[i])), k);
      __m128i bytes = _mm_packus_epi16(_mm_srli_epi16(s, 7), _mm_setzero_si128());
      *reinterpret_cast<int32_t*>(out) = _mm_cvtsi128_si32(bytes);
    }
  }
}
#endif
