// The glyph blend kernel in SSE2: four pixels a step, bit-identical to the plain form.
#include "gfx2d/kernels.h"
#include "gfx2d/pixel_ops.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstring>

// Each channel works in a 16-bit lane: d * (255 - m) and c * m are at most 65025, so the low half
// of the 16-bit multiply is the exact product, and each is shifted before the sum, as in the
// formula. The sum is at most 254, so packing back to bytes never saturates.
void coverageBlendRectSse2(const uint8_t* mask, int32_t maskPitch, uint32_t colour, uint32_t* dst,
                           int32_t dstPitch, int32_t w, int32_t h) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i all255 = _mm_set1_epi16(255);
  const __m128i colourBytes = _mm_cvtsi32_si128(int(colour));
  const __m128i c16 = _mm_unpacklo_epi64(_mm_unpacklo_epi8(colourBytes, zero),
                                         _mm_unpacklo_epi8(colourBytes, zero));
  const __m128i keepTop = _mm_set1_epi32(int(0xFF000000u));
  for (int y = 0; y < h; ++y) {
    const uint8_t* m = mask + y * maskPitch;
    uint32_t* d = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + y * dstPitch);
    int x = 0;
    for (; x + 4 <= w; x += 4) {
      int32_t maskWord;
      std::memcpy(&maskWord, m + x, 4);
      __m128i m16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(maskWord), zero);  // m0 m1 m2 m3
      m16 = _mm_unpacklo_epi16(m16, m16);                                  // m0 m0 m1 m1 ..
      __m128i mLo = _mm_unpacklo_epi32(m16, m16);                          // m0 x4, m1 x4
      __m128i mHi = _mm_unpackhi_epi32(m16, m16);                          // m2 x4, m3 x4
      __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
      __m128i dLo = _mm_unpacklo_epi8(pixels, zero);
      __m128i dHi = _mm_unpackhi_epi8(pixels, zero);
      __m128i rLo = _mm_add_epi16(
          _mm_srli_epi16(_mm_mullo_epi16(dLo, _mm_sub_epi16(all255, mLo)), 8),
          _mm_srli_epi16(_mm_mullo_epi16(c16, mLo), 8));
      __m128i rHi = _mm_add_epi16(
          _mm_srli_epi16(_mm_mullo_epi16(dHi, _mm_sub_epi16(all255, mHi)), 8),
          _mm_srli_epi16(_mm_mullo_epi16(c16, mHi), 8));
      __m128i result = _mm_packus_epi16(rLo, rHi);
      result = _mm_or_si128(_mm_andnot_si128(keepTop, result), _mm_and_si128(keepTop, pixels));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), result);
    }
    for (; x < w; ++x) d[x] = pixel::coverageBlend(d[x], colour, m[x]);
  }
}
#endif
