// SSE2 twin of the disc fill: four columns per step, each classed as inside, rim or outside.
#include "gfx2d/kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "gfx2d/pixel_ops.h"

// Low 32 bits of four 32 x 32 products, from SSE2's two-lane widening multiply.
static inline __m128i mulLow32(__m128i a, __m128i b) {
  __m128i even = _mm_mul_epu32(a, b);
  __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// Two pixels of words: (c * (256 - k) + p * k) >> 8, which stays below 65536.
static inline __m128i rimWords(__m128i p, __m128i c, __m128i k) {
  __m128i colourWeight = _mm_sub_epi16(_mm_set1_epi16(256), k);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c, colourWeight), _mm_mullo_epi16(p, k)), 8);
}

void discFillSse2(uint32_t* pixels, int32_t pitch, const DiscRaster& disc) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i colour = _mm_set1_epi32(int32_t(disc.colour));
  const __m128i colourWords = _mm_unpacklo_epi8(colour, zero);
  const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
  const __m128i inner = _mm_set1_epi32(disc.innerFx);
  const __m128i outer = _mm_set1_epi32(disc.outerFx);
  const __m128i fade = _mm_set1_epi32(disc.fade);
  // Column j of a group has e_j and stepX_j; four columns on, e grows by the four steps in between.
  const __m128i lanes = _mm_set_epi32(3, 2, 1, 0);
  const __m128i lanePairs = _mm_set_epi32(3, 1, 0, 0);  // j (j - 1) / 2
  const __m128i stepOf4 = _mm_set1_epi32(4 * 8192);
  const __m128i rise4 = _mm_set1_epi32(6 * 8192);
  int32_t stride = pitch / 4;
  int32_t rowStart = disc.e0;
  int32_t stepY = disc.stepY;
  for (int32_t y = disc.y0; y < disc.y1; ++y) {
    uint32_t* row = pixels + int64_t(y) * stride;
    int32_t x = disc.x0;
    int32_t e = rowStart;
    int32_t stepX = disc.stepX0;
    if (disc.x1 - x >= 4) {
      __m128i sx = _mm_add_epi32(_mm_set1_epi32(stepX), _mm_slli_epi32(lanes, 13));
      __m128i ev = _mm_add_epi32(
          _mm_set1_epi32(e),
          _mm_add_epi32(mulLow32(lanes, _mm_set1_epi32(stepX)), _mm_slli_epi32(lanePairs, 13)));
      for (; x + 4 <= disc.x1; x += 4) {
        __m128i solid = _mm_cmplt_epi32(ev, inner);
        __m128i touched = _mm_cmplt_epi32(ev, outer);
        int touchedBits = _mm_movemask_epi8(touched);
        if (touchedBits != 0) {
          __m128i* at = reinterpret_cast<__m128i*>(row + x);
          if (_mm_movemask_epi8(solid) == 0xFFFF) {
            _mm_storeu_si128(at, colour);
          } else {
            __m128i p = _mm_loadu_si128(at);
            __m128i k32 = _mm_srli_epi32(mulLow32(_mm_sub_epi32(ev, inner), fade), 16);
            // k fits 16 bits in the rim; other lanes are replaced below whatever it holds.
            __m128i k16 = _mm_packs_epi32(k32, k32);
            __m128i kLo = _mm_unpacklo_epi16(k16, k16);  // k of lanes 0 0 1 1 2 2 3 3
            __m128i kWordsLo = _mm_unpacklo_epi32(kLo, kLo);
            __m128i kWordsHi = _mm_unpackhi_epi32(kLo, kLo);
            __m128i lo = rimWords(_mm_unpacklo_epi8(p, zero), colourWords, kWordsLo);
            __m128i hi = rimWords(_mm_unpackhi_epi8(p, zero), colourWords, kWordsHi);
            __m128i rim = _mm_and_si128(_mm_packus_epi16(lo, hi), colourBytes);
            __m128i out = _mm_or_si128(_mm_and_si128(solid, colour),
                                       _mm_andnot_si128(solid, _mm_and_si128(touched, rim)));
            out = _mm_or_si128(out, _mm_andnot_si128(touched, p));
            _mm_storeu_si128(at, out);
          }
        }
        ev = _mm_add_epi32(ev, _mm_add_epi32(_mm_slli_epi32(sx, 2), rise4));
        sx = _mm_add_epi32(sx, stepOf4);
      }
      e = _mm_cvtsi128_si32(ev);
      stepX = _mm_cvtsi128_si32(sx);
    }
    for (; x < disc.x1; ++x) {
      if (e < disc.innerFx) {
        row[x] = disc.colour;
      } else if (e < disc.outerFx) {
        row[x] = pixel::rimBlend(row[x], disc.colour, ((e - disc.innerFx) * disc.fade) >> 16);
      }
      e += stepX;
      stepX += 8192;
    }
    rowStart += stepY;
    stepY += 8192;
  }
}
#endif
