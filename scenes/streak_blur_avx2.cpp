// AVX2 row of the streak blur: the SSE2 row's arithmetic eight pixels a step, for rows that do not
// read themselves. Compiled with -mavx2 and only called after a processor check, so nothing here is
// shared with other files (no inline function of a common header, which the linker could pick for
// code that runs without AVX2).
#if defined(__x86_64__)
#include <immintrin.h>

#include "scenes/streak_blur_simd.h"

namespace {

// The multiply-adds of the SSE2 row (streak_blur_sse2.cpp), on both 128-bit halves at once.
inline __m256i interpolateQ7(__m256i a, __m256i b, __m256i wx0, __m256i wx1, __m256i* lo,
                             __m256i* hi) {
  __m256i difference = _mm256_sub_epi16(b, a), twice = _mm256_add_epi16(a, a);
  *lo = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(difference, twice), wx0), 8);
  *hi = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(difference, twice), wx1), 8);
  return _mm256_packs_epi32(*lo, *hi);
}

// Four pixels in 16-bit lanes: pixels 0, 1 | 4, 5 or 2, 3 | 6, 7 of a group of eight; wx0 holds the
// weight pairs of pixels 0 | 4 (or 2 | 6), wx1 those of 1 | 5 (or 3 | 7).
inline __m256i streakFour(__m256i own, __m256i p00, __m256i p10, __m256i p01, __m256i p11,
                          __m256i wx0, __m256i wx1, __m256i wy, __m256i dropKeep) {
  __m256i topLo, topHi, bottomLo, bottomHi;
  __m256i top = interpolateQ7(p00, p10, wx0, wx1, &topLo, &topHi);
  __m256i bottom = interpolateQ7(p01, p11, wx0, wx1, &bottomLo, &bottomHi);
  __m256i difference = _mm256_sub_epi16(bottom, top);
  __m256i sampleLo = _mm256_srai_epi32(
      _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(difference, top), wy), topLo), 15);
  __m256i sampleHi = _mm256_srai_epi32(
      _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(difference, top), wy), topHi), 15);
  __m256i sample = _mm256_packs_epi32(sampleLo, sampleHi);
  __m256i own7 = _mm256_slli_epi16(own, 7);
  __m256i outLo =
      _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(own7, sample), dropKeep), 22);
  __m256i outHi =
      _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(own7, sample), dropKeep), 22);
  return _mm256_packs_epi32(outLo, outHi);
}

inline int32_t pairOf(int32_t low, int32_t high) {
  return int32_t(uint32_t(high) << 16 | uint32_t(low));
}

inline __m256i load8(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// One pixel, channels side by side, as the SSE2 row's odd pixels: the top and bottom rows
// interpolated at once, then the bottom row's result swapped under the top's.
void onePixel(const StreakRow& r, int32_t x) {
  const __m128i zero = _mm_setzero_si128();
  int32_t fx = x + r.columnOffset[x];
  int32_t fx1 = fx + 1 < r.width ? fx + 1 : r.width - 1;
  __m128i left = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(r.top[fx])),
                                                      _mm_cvtsi32_si128(int32_t(r.bottom[fx]))),
                                   zero);
  __m128i right = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(r.top[fx1])),
                                                       _mm_cvtsi32_si128(int32_t(r.bottom[fx1]))),
                                    zero);
  __m128i wx = _mm_set1_epi32(r.columnWeight[x]);
  __m128i difference = _mm_sub_epi16(right, left), twice = _mm_add_epi16(left, left);
  __m128i top32 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(difference, twice), wx), 8);
  __m128i bottom32 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(difference, twice), wx), 8);
  __m128i rows = _mm_packs_epi32(top32, bottom32);
  difference = _mm_sub_epi16(_mm_shuffle_epi32(rows, 0x4E), rows);
  __m128i wy = _mm_set1_epi32(pairOf(r.wy, 32767));
  __m128i sample = _mm_srai_epi32(
      _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(difference, rows), wy), top32), 15);
  sample = _mm_packs_epi32(sample, sample);
  __m128i own7 = _mm_slli_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(r.dst[x])), zero), 7);
  __m128i dropKeep = _mm_set1_epi32(pairOf(r.dropWeight, r.keepWeight));
  __m128i out = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(own7, sample), dropKeep), 22);
  out = _mm_packs_epi32(out, out);
  r.dst[x] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(out, zero))) & 0x00FFFFFFu;
}

}  // namespace

void streakIndependentRowAvx2(const StreakRow& r) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i dropKeep = _mm256_set1_epi32(pairOf(r.dropWeight, r.keepWeight));
  const __m256i wy = _mm256_set1_epi32(pairOf(r.wy, 32767));
  const __m256i colourMask = _mm256_set1_epi32(0x00FFFFFF);
  const int32_t width = r.width;
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    // Eight pixels read two runs of nine neighbouring source pixels; where the sample distance
    // steps inside the group, both runs are loaded and each pixel takes the one of its own offset.
    const int32_t first = r.columnOffset[x], last = r.columnOffset[x + 7];
    const int32_t low = first < last ? first : last, high = first < last ? last : first;
    if (high - low > 1 || x + low < 0 || x + high + 9 > width) {
      for (int32_t i = 0; i < 8; ++i) onePixel(r, x + i);
      continue;
    }
    __m256i t0 = load8(r.top + x + first), t1 = load8(r.top + x + first + 1);
    __m256i b0 = load8(r.bottom + x + first), b1 = load8(r.bottom + x + first + 1);
    if (last != first) {
      __m256i offsets = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.columnOffset + x));
      __m256i useLast = _mm256_cmpeq_epi32(offsets, _mm256_set1_epi32(last));
      t0 = _mm256_blendv_epi8(t0, load8(r.top + x + last), useLast);
      t1 = _mm256_blendv_epi8(t1, load8(r.top + x + last + 1), useLast);
      b0 = _mm256_blendv_epi8(b0, load8(r.bottom + x + last), useLast);
      b1 = _mm256_blendv_epi8(b1, load8(r.bottom + x + last + 1), useLast);
    }
    __m256i own = load8(r.dst + x);
    // The weight pairs of pixels 0-3 | 4-7: each in-lane broadcast gives one pixel of each half.
    __m256i wx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.columnWeight + x));
    __m256i lo = streakFour(_mm256_unpacklo_epi8(own, zero), _mm256_unpacklo_epi8(t0, zero),
                            _mm256_unpacklo_epi8(t1, zero), _mm256_unpacklo_epi8(b0, zero),
                            _mm256_unpacklo_epi8(b1, zero), _mm256_shuffle_epi32(wx, 0x00),
                            _mm256_shuffle_epi32(wx, 0x55), wy, dropKeep);
    __m256i hi = streakFour(_mm256_unpackhi_epi8(own, zero), _mm256_unpackhi_epi8(t0, zero),
                            _mm256_unpackhi_epi8(t1, zero), _mm256_unpackhi_epi8(b0, zero),
                            _mm256_unpackhi_epi8(b1, zero), _mm256_shuffle_epi32(wx, 0xAA),
                            _mm256_shuffle_epi32(wx, 0xFF), wy, dropKeep);
    __m256i out = _mm256_and_si256(_mm256_packus_epi16(lo, hi), colourMask);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.dst + x), out);
  }
  for (; x < width; ++x) onePixel(r, x);
}
#endif
