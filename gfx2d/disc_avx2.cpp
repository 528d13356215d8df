// AVX2 twin of the disc fill: eight columns per step, each classed as inside, rim or outside, then
// four more from the low half, and the last columns of a row one at a time.
//
// This file alone is compiled for AVX2 and is only reached after a processor check. It includes no
// shared inline code: a copy of such code built here could be the one the linker keeps for all.
#include "gfx2d/kernels.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>

namespace {

// Eight pixels' words, four per pixel (pixels 0, 1 | 4, 5 or 2, 3 | 6, 7 of a group of eight):
// (c * (256 - k) + p * k) >> 8, which stays below 65536. rimWords4: the same for two pixels.
inline __m256i rimWords(__m256i p, __m256i c, __m256i k) {
  __m256i colourWeight = _mm256_sub_epi16(_mm256_set1_epi16(256), k);
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(c, colourWeight), _mm256_mullo_epi16(p, k)), 8);
}

inline __m128i rimWords4(__m128i p, __m128i c, __m128i k) {
  __m128i colourWeight = _mm_sub_epi16(_mm_set1_epi16(256), k);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c, colourWeight), _mm_mullo_epi16(p, k)), 8);
}

// The plain form's rim pixel: each colour byte (c * (256 - k) + p * k) >> 8, the fourth byte 0.
uint32_t rimPixel(uint32_t p, uint32_t c, int32_t k) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t pc = int32_t((p >> shift) & 0xFF), cc = int32_t((c >> shift) & 0xFF);
    out |= uint32_t((cc * (256 - k) + pc * k) >> 8) << shift;
  }
  return out;
}

}  // namespace

void discFillAvx2(uint32_t* pixels, int32_t pitch, const DiscRaster& disc) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i colour = _mm256_set1_epi32(int32_t(disc.colour));
  const __m256i colourWords = _mm256_unpacklo_epi8(colour, zero);
  const __m256i colourBytes = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i inner = _mm256_set1_epi32(disc.innerFx);
  const __m256i outer = _mm256_set1_epi32(disc.outerFx);
  const __m256i fade = _mm256_set1_epi32(disc.fade);
  // Column j of a group has e_j = e + j stepX + 8192 j (j - 1) / 2 and stepX_j = stepX + 8192 j;
  // eight columns on, e grows by the eight steps in between. The sums wrap like the plain form's.
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i lanePairs = _mm256_setr_epi32(0, 0, 1, 3, 6, 10, 15, 21);  // j (j - 1) / 2
  const __m256i stepOf8 = _mm256_set1_epi32(8 * 8192);
  const __m256i rise8 = _mm256_set1_epi32(28 * 8192);
  const int32_t stride = pitch / 4;
  const int32_t width = disc.x1 - disc.x0;
  // Every row starts its columns with the same steps.
  const __m256i stepX = _mm256_set1_epi32(disc.stepX0);
  const __m256i firstSteps = _mm256_add_epi32(stepX, _mm256_slli_epi32(lanes, 13));
  const __m256i firstOffsets =
      _mm256_add_epi32(_mm256_mullo_epi32(lanes, stepX), _mm256_slli_epi32(lanePairs, 13));
  int32_t rowStart = disc.e0;
  int32_t stepY = disc.stepY;
  for (int32_t y = disc.y0; y < disc.y1; ++y) {
    uint32_t* row = pixels + int64_t(y) * stride + disc.x0;
    __m256i sx = firstSteps;
    __m256i ev = _mm256_add_epi32(_mm256_set1_epi32(rowStart), firstOffsets);
    int32_t x = 0;
    for (; x + 8 <= width; x += 8) {
      const __m256i solid = _mm256_cmpgt_epi32(inner, ev);
      const __m256i touched = _mm256_cmpgt_epi32(outer, ev);
      if (_mm256_movemask_epi8(touched) != 0) {
        __m256i* at = reinterpret_cast<__m256i*>(row + x);
        if (_mm256_movemask_epi8(solid) == -1) {
          _mm256_storeu_si256(at, colour);
        } else {
          const __m256i p = _mm256_loadu_si256(at);
          const __m256i k32 =
              _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(ev, inner), fade), 16);
          // k fits 16 bits in the rim; other lanes are replaced below whatever it holds.
          const __m256i k16 = _mm256_packs_epi32(k32, k32);
          const __m256i kPairs = _mm256_unpacklo_epi16(k16, k16);  // k of 0 0 1 1 2 2 3 3 | 4 ... 7
          const __m256i kWordsLo = _mm256_unpacklo_epi32(kPairs, kPairs);
          const __m256i kWordsHi = _mm256_unpackhi_epi32(kPairs, kPairs);
          const __m256i lo = rimWords(_mm256_unpacklo_epi8(p, zero), colourWords, kWordsLo);
          const __m256i hi = rimWords(_mm256_unpackhi_epi8(p, zero), colourWords, kWordsHi);
          const __m256i rim = _mm256_and_si256(_mm256_packus_epi16(lo, hi), colourBytes);
          __m256i out = _mm256_or_si256(_mm256_and_si256(solid, colour),
                                        _mm256_andnot_si256(solid, _mm256_and_si256(touched, rim)));
          out = _mm256_or_si256(out, _mm256_andnot_si256(touched, p));
          _mm256_storeu_si256(at, out);
        }
      }
      ev = _mm256_add_epi32(ev, _mm256_add_epi32(_mm256_slli_epi32(sx, 3), rise8));
      sx = _mm256_add_epi32(sx, stepOf8);
    }
    // Four more columns from the low half of the group, then the rest one at a time from where
    // the groups left e and its step.
    __m128i e4 = _mm256_castsi256_si128(ev), sx4 = _mm256_castsi256_si128(sx);
    if (x + 4 <= width) {
      const __m128i solid = _mm_cmpgt_epi32(_mm256_castsi256_si128(inner), e4);
      const __m128i touched = _mm_cmpgt_epi32(_mm256_castsi256_si128(outer), e4);
      if (_mm_movemask_epi8(touched) != 0) {
        __m128i* at = reinterpret_cast<__m128i*>(row + x);
        const __m128i c = _mm256_castsi256_si128(colour);
        if (_mm_movemask_epi8(solid) == 0xFFFF) {
          _mm_storeu_si128(at, c);
        } else {
          const __m128i z = _mm_setzero_si128();
          const __m128i p = _mm_loadu_si128(at);
          const __m128i k32 = _mm_srli_epi32(
              _mm_mullo_epi32(_mm_sub_epi32(e4, _mm256_castsi256_si128(inner)),
                              _mm256_castsi256_si128(fade)),
              16);
          const __m128i k16 = _mm_packs_epi32(k32, k32);
          const __m128i kPairs = _mm_unpacklo_epi16(k16, k16);
          const __m128i lo = rimWords4(_mm_unpacklo_epi8(p, z), _mm256_castsi256_si128(colourWords),
                                       _mm_unpacklo_epi32(kPairs, kPairs));
          const __m128i hi = rimWords4(_mm_unpackhi_epi8(p, z), _mm256_castsi256_si128(colourWords),
                                       _mm_unpackhi_epi32(kPairs, kPairs));
          const __m128i rim =
              _mm_and_si128(_mm_packus_epi16(lo, hi), _mm256_castsi256_si128(colourBytes));
          __m128i out =
              _mm_or_si128(_mm_and_si128(solid, c), _mm_andnot_si128(solid, _mm_and_si128(touched, rim)));
          out = _mm_or_si128(out, _mm_andnot_si128(touched, p));
          _mm_storeu_si128(at, out);
        }
      }
      e4 = _mm256_extracti128_si256(ev, 1);
      sx4 = _mm256_extracti128_si256(sx, 1);
      x += 4;
    }
    int32_t e = _mm_cvtsi128_si32(e4);
    int32_t step = _mm_cvtsi128_si32(sx4);
    for (; x < width; ++x) {
      if (e < disc.innerFx) {
        row[x] = disc.colour;
      } else if (e < disc.outerFx) {
        row[x] = rimPixel(row[x], disc.colour, ((e - disc.innerFx) * disc.fade) >> 16);
      }
      e += step;
      step += 8192;
    }
    rowStart += stepY;
    stepY += 8192;
  }
}

#endif
