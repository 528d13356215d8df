// SSE2 twin of the row-noise row kernel: four pixels per step in 16-bit words.
#include "gfx2d/kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "gfx2d/pixel_ops.h"

static inline __m128i scaleAddWords(__m128i c, __m128i mul, __m128i add) {
  return _mm_adds_epu16(_mm_srli_epi16(_mm_mullo_epi16(c, mul), 8), add);
}

void noiseRowSse2(uint32_t* row, int32_t w, int32_t mul, int32_t add) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i m = _mm_set1_epi16(int16_t(mul));
  const __m128i a = _mm_set1_epi16(int16_t(add));
  const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
  int32_t i = 0;
  for (; i + 4 <= w; i += 4) {
    __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    __m128i lo = scaleAddWords(_mm_unpacklo_epi8(p, zero), m, a);
    __m128i hi = scaleAddWords(_mm_unpackhi_epi8(p, zero), m, a);
    __m128i out = _mm_and_si128(_mm_packus_epi16(lo, hi), colourBytes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), out);
  }
  for (; i < w; ++i) row[i] = pixel::scaleAdd(row[i], mul, add);
}
#endif
