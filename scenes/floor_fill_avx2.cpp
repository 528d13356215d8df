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
  auto colour = [&at](int k) { return static_cast<int>(skyPalette[cloudTexture[at[k]]]); };
  // The lane numbers of the inserts must be constants, hence no loop.
  __m128i low = _mm_cvtsi32_si128(colour(0)), high = _mm_cvtsi32_si128(colour(4));
  low = _mm_insert_epi32(low, colour(1), 1);
  high = _mm_insert_epi32(high, colour(5), 1);
  low = _mm_insert_epi32(low, colour(2), 2);
  high = _mm_insert_epi32(high, colour(6), 2);
  low = _mm_insert_epi32(low, colour(3), 3);
  high = _mm_insert_epi32(high, colour(7), 3);
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// pshufb controls that copy the low byte of each 32-bit lane: into bytes 0..2 (the fog term added
// to every colour channel), and into the low byte of both 16-bit words (the shade multiplied in).
inline __m256i spreadToChannels(__m256i x) {
  return _mm256_shuffle_epi8(x, _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12,
                                                 -1, 0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12,
                                                 12, 12, -1));
}
inline __m256i spreadToWords(__m256i x) {
  return _mm256_shuffle_epi8(x, _mm256_setr_epi8(0, -1, 0, -1, 4, -1, 4, -1, 8, -1, 8, -1, 12, -1,
                                                 12, -1, 0, -1, 0, -1, 4, -1, 4, -1, 8, -1, 8, -1,
                                                 12, -1, 12, -1));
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
      // Bits 16..23 of u in byte 0, of v in byte 1: a byte blend of the two shifted words.
      const __m256i index = _mm256_blendv_epi8(_mm256_srli_epi32(u, 16), _mm256_srli_epi32(v, 8),
                                               _mm256_set1_epi32(0xFF00));
      const __m256i s = _mm256_min_epi32(
          _mm256_max_epi32(_mm256_srai_epi32(shade, 16), _mm256_setzero_si256()), max255);
      // (channel * s >> 8) + f, at most 255, is a saturating byte add: channel * s <= 65025 is the
      // whole low 16-bit product, and its high byte is (channel * s) >> 8.
      const __m256i fog = spreadToChannels(_mm256_sub_epi32(max255, s));
      __m256i scaled;
      if (kSky) {
        // Blue and red in the even bytes, green in the odd: one product per 16-bit word.
        const __m256i colour = skyColoursAt(index), s2 = spreadToWords(s);
        const __m256i evenBytes = _mm256_set1_epi32(0x00FF00FF);
        const __m256i blueRed =
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(colour, evenBytes), s2), 8);
        const __m256i green = _mm256_and_si256(
            _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(colour, 8), byteMask), s),
            _mm256_set1_epi32(0xFF00));
        scaled = _mm256_or_si256(blueRed, green);
      } else {
        scaled = _mm256_srli_epi32(_mm256_mullo_epi16(texelsAt(index), s), 8);
      }
      const __m256i out = _mm256_adds_epu8(scaled, fog);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + x), out);
      u = _mm256_add_epi32(u, du8);
      v = _mm256_add_epi32(v, dv8);
      shade = _mm256_add_epi32(shade, ds8);
    }
    advanceBlockEdges(e);
    pixels += width;
  }
}

}  // namespace

void fillFloorBlockAvx2(uint32_t* pixels, int width) { fillBlockAvx2<false>(pixels, width); }
void fillSkyBlockAvx2(uint32_t* pixels, int width) { fillBlockAvx2<true>(pixels, width); }
#endif
