// SSE2 twin of the row-noise row kernel: four pixels per step in 16-bit words.
#include "gfx2d/kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "gfx2d/pixel_ops.h"

// Words holding c << 8: the high half of (c << 8) * mul is (c * mul) >> 8, in one multiply.
static inline __m128i scaleAddWords(__m128i cHigh, __m128i mul, __m128i add) {
  return _mm_adds_epu16(_mm_mulhi_epu16(cHigh, mul), add);
}

void noiseRowSse2(uint32_t* row, int32_t w, int32_t mul, int32_t add) {
  const __m128i zero = _mm_setzero_si128();
  // The fourth word of each pixel gets mul 0 and add 0, which makes its byte 0.
  const int16_t m16 = int16_t(mul), a16 = int16_t(add);
  const __m128i m = _mm_set_epi16(0, m16, m16, m16, 0, m16, m16, m16);
  const __m128i a = _mm_set_epi16(0, a16, a16, a16, 0, a16, a16, a16);
  int32_t i = 0;
  for (; i + 4 <= w; i += 4) {
    __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    __m128i lo = scaleAddWords(_mm_unpacklo_epi8(zero, p), m, a);
    __m128i hi = scaleAddWords(_mm_unpackhi_epi8(zero, p), m, a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_packus_epi16(lo, hi));
  }
  for (; i < w; ++i) row[i] = pixel::scaleAdd(row[i], mul, add);
}
#endif
