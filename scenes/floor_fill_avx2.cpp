// AVX2 twin of the cloud floor's block fill: eight pixels a step, the floor's texels fetched by a
// gather, the sky's colours by plain loads.
//
// This file alone is compiled for AVX2 and is only reached after a processor check. It includes no
// shared inline code: a copy of such code built here could be the one the linker keeps for all.
#include "scenes/floor_fill.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>

#include "scenes/clouds.h"

namespace {

// Lane k holds start + k * step, modulo 2^32 as the plain form's repeated wrapping adds give it.
inline __m256i laneRamp(int32_t start, int32_t step) {
  return _mm256_add_epi32(_mm256_set1_epi32(start),
                          _mm256_mullo_epi32(_mm256_set1_epi32(step),
                                             _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
}

inline int32_t wrapSum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapDifference(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The texel bytes at the eight indices: whole words are gathered from the index rounded down to a
// multiple of four, so no read passes the texture's last byte, and the byte is shifted out.
inline __m256i texelsAt(__m256i index) {
  const __m256i words = _mm256_i32gather_epi32(
      reinterpret_cast<const int*>(cloudTexture), _mm256_andnot_si256(_mm256_set1_epi32(3), index),
      1);
  const __m256i shift = _mm256_slli_epi32(_mm256_and_si256(index, _mm256_set1_epi32(3)), 3);
  return _mm256_and_si256(_mm256_srlv_epi32(words, shift), _mm256_set1_epi32(0xFF));
}

// The sky palette's colours of the texels at the eight indices. A colour is a lookup of a lookup,
// and two gathers one after the other cost far more than sixteen plain loads that overlap.
inline __m256i skyColoursAt(__m256i index) {
  alignas(32) uint32_t at[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
  __m128i low = _mm_cvtsi32_si128(static_cast<int>(skyPalette[cloudTexture[at[0]]]));
  __m128i high = _mm_cvtsi32_si128(static_cast<int>(skyPalette[cloudTexture[at[4]]]));
  for (int k = 1; k < 4; ++k) {
    low = _mm_insert_epi32(low, static_cast<int>(skyPalette[cloudTexture[at[k]]]), k);
    high = _mm_insert_epi32(high, static_cast<int>(skyPalette[cloudTexture[at[4 + k]]]), k);
  }
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// (channel * s >> 8) + f, at most 255; channel * s <= 65025 is the whole of the low 16-bit product.
inline __m256i fogChannel(__m256i channel, __m256i s, __m256i f) {
  return _mm256_min_epi32(
      _mm256_add_epi32(_mm256_srli_epi32(_mm256_mullo_epi16(channel, s), 8), f),
      _mm256_set1_epi32(255));
}

template <bool kSky>
void fillBlockAvx2(uint32_t* pixels, int width) {
  BlockEdges& e = blockEdges;
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  const __m256i max255 = _mm256_set1_epi32(255);
  for (int row = 0; row < kFloorBlockSize; ++row) {
    const int32_t du = wrapDifference(e.uRight, e.uLeft) >> 4;
    const int32_t dv = wrapDifference(e.vRight, e.vLeft) >> 4;
    const int32_t dshade = (e.shadeRight - e.shadeLeft) >> 4;
    __m256i u = laneRamp(e.uLeft, du), v = laneRamp(e.vLeft, dv);
    __m256i shade = laneRamp(e.shadeLeft, dshade);
    const __m256i du8 = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(du) * 8u));
    const __m256i dv8 = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(dv) * 8u));
    const __m256i ds8 = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(dshade) * 8u));
    for (int x = 0; x < kFloorBlockSize; x += 8) {
      const __m256i index =
          _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(v, 8), _mm256_set1_epi32(0xFF00)),
                          _mm256_and_si256(_mm256_srli_epi32(u, 16), byteMask));
      const __m256i s = _mm256_min_epi32(
          _mm256_max_epi32(_mm256_srai_epi32(shade, 16), _mm256_setzero_si256()), max255);
      const __m256i f = _mm256_sub_epi32(max255, s);
      __m256i out;
      if (kSky) {
        const __m256i colour = skyColoursAt(index);
        const __m256i red =
            fogChannel(_mm256_and_si256(_mm256_srli_epi32(colour, 16), byteMask), s, f);
        const __m256i green =
            fogChannel(_mm256_and_si256(_mm256_srli_epi32(colour, 8), byteMask), s, f);
        const __m256i blue = fogChannel(_mm256_and_si256(colour, byteMask), s, f);
        out = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(red, 16),
                                              _mm256_slli_epi32(green, 8)), blue);
      } else {
        out = _mm256_or_si256(fogChannel(texelsAt(index), s, f),
                              _mm256_or_si256(_mm256_slli_epi32(f, 8), _mm256_slli_epi32(f, 16)));
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + x), out);
      u = _mm256_add_epi32(u, du8);
      v = _mm256_add_epi32(v, dv8);
      shade = _mm256_add_epi32(shade, ds8);
    }
    e.uLeft = wrapSum(e.uLeft, e.uLeftStep);
    e.vLeft = wrapSum(e.vLeft, e.vLeftStep);
    e.shadeLeft += e.shadeLeftStep;
    e.uRight = wrapSum(e.uRight, e.uRightStep);
    e.vRight = wrapSum(e.vRight, e.vRightStep);
    e.shadeRight += e.shadeRightStep;
    pixels += width;
  }
}

}  // namespace

void fillFloorBlockAvx2(uint32_t* pixels, int width) { fillBlockAvx2<false>(pixels, width); }
void fillSkyBlockAvx2(uint32_t* pixels, int width) { fillBlockAvx2<true>(pixels, width); }
#endif
