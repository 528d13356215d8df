// Block fill of the cloud floor and sky: the plain form and its SSE2 twin.
#include "scenes/floor_fill.h"

#include "scenes/clouds.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

BlockEdges blockEdges;

namespace {

// Texture coordinates wrap by design, so their sums and differences are taken modulo 2^32.
inline int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Bits 16..23 of v pick the row, of u the column.
inline uint32_t texelIndex(int32_t u, int32_t v) {
  return ((static_cast<uint32_t>(v) >> 8) & 0xFF00) | ((static_cast<uint32_t>(u) >> 16) & 0xFF);
}

// Brightness 0..255 from a 16.16 shade. Stepping with floored steps can undershoot 0 by a fraction
// of a level; 0 gives the same white as the saturated formula would, and the clamp keeps the
// products of the SIMD form within 16 bits.
inline int32_t shadeLevel(int32_t shade) {
  const int32_t s = shade >> 16;
  return s < 0 ? 0 : s > 255 ? 255 : s;
}

inline uint32_t saturate255(int32_t x) { return x > 255 ? 255u : static_cast<uint32_t>(x); }

// Texture against white fog: f = 255 - s is the fog term.
inline uint32_t floorPixel(uint32_t texel, int32_t s) {
  const int32_t f = 255 - s;
  const uint32_t blue = saturate255(((static_cast<int32_t>(texel) * s) >> 8) + f);
  return static_cast<uint32_t>(f) << 16 | static_cast<uint32_t>(f) << 8 | blue;
}

inline uint32_t skyPixel(uint32_t colour, int32_t s) {
  const int32_t f = 255 - s;
  const uint32_t red = saturate255(((static_cast<int32_t>((colour >> 16) & 0xFF) * s) >> 8) + f);
  const uint32_t green = saturate255(((static_cast<int32_t>((colour >> 8) & 0xFF) * s) >> 8) + f);
  const uint32_t blue = saturate255(((static_cast<int32_t>(colour & 0xFF) * s) >> 8) + f);
  return red << 16 | green << 8 | blue;
}

// Per-pixel steps across the current row.
struct RowSteps {
  int32_t du, dv, dshade;
};

inline RowSteps rowSteps(const BlockEdges& e) {
  return {wrapSub(e.uRight, e.uLeft) >> 4, wrapSub(e.vRight, e.vLeft) >> 4,
          (e.shadeRight - e.shadeLeft) >> 4};
}

template <bool kSky>
void fillBlockScalar(uint32_t* pixels, int width) {
  BlockEdges& e = blockEdges;
  for (int row = 0; row < kFloorBlockSize; ++row) {
    const RowSteps step = rowSteps(e);
    int32_t u = e.uLeft, v = e.vLeft, shade = e.shadeLeft;
    for (int x = 0; x < kFloorBlockSize; ++x) {
      const uint32_t texel = cloudTexture[texelIndex(u, v)];
      const int32_t s = shadeLevel(shade);
      pixels[x] = kSky ? skyPixel(skyPalette[texel], s) : floorPixel(texel, s);
      u = wrapAdd(u, step.du);
      v = wrapAdd(v, step.dv);
      shade += step.dshade;
    }
    advanceBlockEdges(e);
    pixels += width;
  }
}

}  // namespace

void fillFloorBlockScalar(uint32_t* pixels, int width) { fillBlockScalar<false>(pixels, width); }
void fillSkyBlockScalar(uint32_t* pixels, int width) { fillBlockScalar<true>(pixels, width); }

#if defined(__SSE2__)
namespace {

// Four pixels a step: u, v and shade in four 32-bit lanes (paddd wraps like the plain form), four
// scalar texture reads, then the fog formula on 16-bit lanes.
template <bool kSky>
void fillBlockSse2(uint32_t* pixels, int width) {
  BlockEdges& e = blockEdges;
  const __m128i zero = _mm_setzero_si128();
  const __m128i max255 = _mm_set1_epi32(255);
  const __m128i byteMask = _mm_set1_epi32(0xFF);
  const __m128i rowMask = _mm_set1_epi32(0xFF00);
  const __m128i colourMask = _mm_set1_epi32(0x00FFFFFF);
  for (int row = 0; row < kFloorBlockSize; ++row) {
    const RowSteps step = rowSteps(e);
    // Lane k starts k steps along; the lane offsets are sums of steps, formed with wrapping adds.
    const int32_t du2 = wrapAdd(step.du, step.du), dv2 = wrapAdd(step.dv, step.dv);
    __m128i u = _mm_set_epi32(wrapAdd(e.uLeft, wrapAdd(du2, step.du)), wrapAdd(e.uLeft, du2),
                              wrapAdd(e.uLeft, step.du), e.uLeft);
    __m128i v = _mm_set_epi32(wrapAdd(e.vLeft, wrapAdd(dv2, step.dv)), wrapAdd(e.vLeft, dv2),
                              wrapAdd(e.vLeft, step.dv), e.vLeft);
    __m128i shade = _mm_set_epi32(e.shadeLeft + 3 * step.dshade, e.shadeLeft + 2 * step.dshade,
                                  e.shadeLeft + step.dshade, e.shadeLeft);
    const __m128i du4 = _mm_set1_epi32(wrapAdd(du2, du2));
    const __m128i dv4 = _mm_set1_epi32(wrapAdd(dv2, dv2));
    const __m128i ds4 = _mm_set1_epi32(4 * step.dshade);
    for (int x = 0; x < kFloorBlockSize; x += 4) {
      const __m128i index = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 8), rowMask),
                                         _mm_and_si128(_mm_srli_epi32(u, 16), byteMask));
      alignas(16) uint32_t at[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
      // shade >> 16 fits 16 bits, so a signed 16-bit max and min clamp each 32-bit lane to 0..255.
      const __m128i s = _mm_min_epi16(_mm_max_epi16(_mm_srai_epi32(shade, 16), zero), max255);
      const __m128i f = _mm_sub_epi32(max255, s);
      __m128i out;
      if (kSky) {
        const __m128i colour = _mm_set_epi32(static_cast<int>(skyPalette[cloudTexture[at[3]]]),
                                             static_cast<int>(skyPalette[cloudTexture[at[2]]]),
                                             static_cast<int>(skyPalette[cloudTexture[at[1]]]),
                                             static_cast<int>(skyPalette[cloudTexture[at[0]]]));
        // s and f of each pixel spread over its four 16-bit channel lanes.
        const __m128i s16 = _mm_unpacklo_epi16(_mm_packs_epi32(s, s), _mm_packs_epi32(s, s));
        const __m128i f16 = _mm_unpacklo_epi16(_mm_packs_epi32(f, f), _mm_packs_epi32(f, f));
        const __m128i sLo = _mm_unpacklo_epi32(s16, s16), sHi = _mm_unpackhi_epi32(s16, s16);
        const __m128i fLo = _mm_unpacklo_epi32(f16, f16), fHi = _mm_unpackhi_epi32(f16, f16);
        // channel * s <= 65025 fits an unsigned 16-bit product; + f <= 509; packus saturates at
        // 255.
        const __m128i lo = _mm_add_epi16(
            _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(colour, zero), sLo), 8), fLo);
        const __m128i hi = _mm_add_epi16(
            _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(colour, zero), sHi), 8), fHi);
        out = _mm_and_si128(_mm_packus_epi16(lo, hi), colourMask);
      } else {
        const __m128i texel = _mm_set_epi32(cloudTexture[at[3]], cloudTexture[at[2]],
                                            cloudTexture[at[1]], cloudTexture[at[0]]);
        // texel * s <= 65025: the low 16-bit product is the whole product, the high half stays 0.
        const __m128i blue =
            _mm_min_epi16(_mm_add_epi32(_mm_srli_epi32(_mm_mullo_epi16(texel, s), 8), f), max255);
        out = _mm_or_si128(blue, _mm_or_si128(_mm_slli_epi32(f, 8), _mm_slli_epi32(f, 16)));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + x), out);
      u = _mm_add_epi32(u, du4);
      v = _mm_add_epi32(v, dv4);
      shade = _mm_add_epi32(shade, ds4);
    }
    advanceBlockEdges(e);
    pixels += width;
  }
}

}  // namespace

void fillFloorBlockSse2(uint32_t* pixels, int width) { fillBlockSse2<false>(pixels, width); }
void fillSkyBlockSse2(uint32_t* pixels, int width) { fillBlockSse2<true>(pixels, width); }
#endif
