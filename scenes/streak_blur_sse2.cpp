// SSE2 form of the streak blur, byte for byte the scalar kernel's result.
//
// Rows are done outward from the centre row as in the scalar kernel (streak_blur_walk.cpp), but
// each row covers both halves at once (reads across the centre column only ever get a zero weight,
// so the order of the quadrants does not matter). A row whose two sample rows are both finished
// rows does not read itself: its pixels are independent and go four at a time. The sample column
// of a pixel depends only on its column, and stays a fixed distance from it for about 40 pixels at
// a time, so four neighbouring pixels read runs of neighbouring pixels with plain unaligned loads.
// Rows near the centre read pixels of their own row just written; they go one pixel at a time, in
// order, with independent rows interleaved.
#if defined(__SSE2__)
#include <emmintrin.h>

#include <algorithm>

#include "scenes/streak_blur.h"
#include "scenes/streak_blur_simd.h"

namespace {

StreakColumnPlan columns;  // the call's

// streakChannel in 16-bit lanes. Its two interpolations are of the form a 2^k + d w with a result
// that fits a lane, so each takes the bits of d w it needs from the low and high halves of a 16-bit
// product (floor(d w / 2^8), floor(d w / 2^15)); the last sum needs all 32 bits and is a
// multiply-add of (own << 7, sample) pairs with (drop, keep).
inline __m128i productOver256(__m128i d, __m128i w) {
  return _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epi16(d, w), 8),
                      _mm_srli_epi16(_mm_mullo_epi16(d, w), 8));
}
inline __m128i productOver32768(__m128i d, __m128i w) {
  return _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epi16(d, w), 1),
                      _mm_srli_epi16(_mm_mullo_epi16(d, w), 15));
}
// a + (b - a) wx in Q7, a and b whole levels.
inline __m128i horizontalQ7(__m128i a, __m128i b, __m128i wx) {
  return _mm_add_epi16(_mm_slli_epi16(a, 7), productOver256(_mm_sub_epi16(b, a), wx));
}
// a + (b - a) wy, a and b in Q7.
inline __m128i verticalQ7(__m128i a, __m128i b, __m128i wy) {
  return _mm_add_epi16(a, productOver32768(_mm_sub_epi16(b, a), wy));
}
// (own * 128 * drop + sample * keep) >> 22 for the four channels of the low (or high) half.
inline __m128i weightedLo(__m128i own, __m128i sample, __m128i dropKeep) {
  __m128i pairs = _mm_unpacklo_epi16(_mm_slli_epi16(own, 7), sample);
  return _mm_srai_epi32(_mm_madd_epi16(pairs, dropKeep), 22);
}
inline __m128i weightedHi(__m128i own, __m128i sample, __m128i dropKeep) {
  __m128i pairs = _mm_unpackhi_epi16(_mm_slli_epi16(own, 7), sample);
  return _mm_srai_epi32(_mm_madd_epi16(pairs, dropKeep), 22);
}

// Two pixels (one half of four) in 16-bit lanes; wx their weights once per channel, wy the row's
// in every lane, dropKeep the 16-bit pair (drop, keep) in every 32-bit lane.
inline __m128i streakTwo(__m128i own, __m128i p00, __m128i p10, __m128i p01, __m128i p11,
                         __m128i wx, __m128i wy, __m128i dropKeep) {
  __m128i sample = verticalQ7(horizontalQ7(p00, p10, wx), horizontalQ7(p01, p11, wx), wy);
  return _mm_packs_epi32(weightedLo(own, sample, dropKeep), weightedHi(own, sample, dropKeep));
}

// One row's pointers and weights, copied out of its StreakRow so that they stay in registers:
// the pixel stores could otherwise alias the row's fields and force them to be read again.
struct Lanes {
  uint32_t* dst;
  const uint32_t* top;
  const uint32_t* bottom;
  int32_t width;
  __m128i wy;        // the row's weight in every 16-bit lane
  __m128i dropKeep;  // the 16-bit pair (drop, keep) in every 32-bit lane
};

inline Lanes lanesOf(const StreakRow& r) {
  return {r.dst, r.top, r.bottom, r.width, _mm_set1_epi16(int16_t(r.wy)),
          _mm_set1_epi32(int32_t(uint32_t(r.keepWeight) << 16 | uint32_t(r.dropWeight)))};
}

// One pixel, its channels side by side: four-byte loads only, so a pixel written a moment ago is
// forwarded straight from the store.
inline void onePixel(const Lanes& r, int32_t x) {
  const __m128i zero = _mm_setzero_si128();
  int32_t fx = x + columns.offset[x];
  int32_t fx1 = std::min(fx + 1, r.width - 1);
  __m128i left = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(r.top[fx])),
                                    _mm_cvtsi32_si128(int32_t(r.bottom[fx])));
  __m128i right = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(r.top[fx1])),
                                     _mm_cvtsi32_si128(int32_t(r.bottom[fx1])));
  __m128i wx = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&columns.weight[x][0]));
  wx = _mm_unpacklo_epi64(wx, wx);
  // Top and bottom rows at once, then the bottom row's result swapped under the top's.
  __m128i rows = horizontalQ7(_mm_unpacklo_epi8(left, zero), _mm_unpacklo_epi8(right, zero), wx);
  __m128i sample = verticalQ7(rows, _mm_shuffle_epi32(rows, 0x4E), r.wy);
  __m128i own = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(r.dst[x])), zero);
  __m128i out = weightedLo(own, sample, r.dropKeep);
  out = _mm_packs_epi32(out, out);
  r.dst[x] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(out, zero))) & 0x00FFFFFFu;
}

inline __m128i load4(const uint32_t* q) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}

// Pixels x .. x + 3 of a row that does not read itself. They read two runs of five neighbouring
// source pixels; where the sample distance steps inside the group, both runs are loaded and each
// pixel takes the one of its offset.
inline void fourPixels(const Lanes& r, int32_t x) {
  const int32_t first = columns.offset[x], last = columns.offset[x + 3];
  const int32_t low = std::min(first, last), high = std::max(first, last);
  if (high - low > 1 || x + low < 0 || x + high + 5 > r.width) {
    for (int32_t i = 0; i < 4; ++i) onePixel(r, x + i);
    return;
  }
  __m128i t0 = load4(r.top + x + first), t1 = load4(r.top + x + first + 1);
  __m128i b0 = load4(r.bottom + x + first), b1 = load4(r.bottom + x + first + 1);
  if (last != first) {
    __m128i offsets = load4(reinterpret_cast<const uint32_t*>(columns.offset + x));
    __m128i useLast = _mm_cmpeq_epi32(offsets, _mm_set1_epi32(last));
    auto pick = [&](__m128i a, __m128i b) {
      return _mm_or_si128(_mm_andnot_si128(useLast, a), _mm_and_si128(useLast, b));
    };
    t0 = pick(t0, load4(r.top + x + last));
    t1 = pick(t1, load4(r.top + x + last + 1));
    b0 = pick(b0, load4(r.bottom + x + last));
    b1 = pick(b1, load4(r.bottom + x + last + 1));
  }
  const __m128i zero = _mm_setzero_si128(), own = load4(r.dst + x);
  __m128i wxLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&columns.weight[x][0]));
  __m128i wxHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&columns.weight[x + 2][0]));
  __m128i lo = streakTwo(_mm_unpacklo_epi8(own, zero), _mm_unpacklo_epi8(t0, zero),
                         _mm_unpacklo_epi8(t1, zero), _mm_unpacklo_epi8(b0, zero),
                         _mm_unpacklo_epi8(b1, zero), wxLo, r.wy, r.dropKeep);
  __m128i hi = streakTwo(_mm_unpackhi_epi8(own, zero), _mm_unpackhi_epi8(t0, zero),
                         _mm_unpackhi_epi8(t1, zero), _mm_unpackhi_epi8(b0, zero),
                         _mm_unpackhi_epi8(b1, zero), wxHi, r.wy, r.dropKeep);
  __m128i out = _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0x00FFFFFF));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(r.dst + x), out);
}

void independentRow(const StreakRow& row) {
  const Lanes r = lanesOf(row);
  int32_t x = 0;
  for (; x + 4 <= r.width; x += 4) fourPixels(r, x);
  for (; x < r.width; ++x) onePixel(r, x);
}

// The rows that read themselves, pixel by pixel from the centre column outward, up to four chains
// side by side (both rows, both parts of each) so that their latencies overlap.
template <int kChains>
void chainRows(const StreakStep& s) {
  Lanes rows[kChains];
  for (int32_t i = 0; i < kChains; ++i) rows[i] = lanesOf(s.chains[i]);
  const int32_t ix = s.ix, width = rows[0].width;
  const int32_t longest = std::max(ix, width - ix);
  for (int32_t k = 0; k < longest; ++k) {
    if (k < ix) {
      for (int32_t i = 0; i < kChains; ++i) onePixel(rows[i], ix - 1 - k);
    }
    if (k < width - ix) {
      for (int32_t i = 0; i < kChains; ++i) onePixel(rows[i], ix + k);
    }
  }
}

void sse2Step(const StreakStep& s) {
  for (int32_t i = 0; i < s.independentCount; ++i) independentRow(s.independent[i]);
  if (s.chainCount == 2) chainRows<2>(s);
  if (s.chainCount == 1) chainRows<1>(s);
}

}  // namespace

void streakBlurSse2(uint32_t* pixels, int32_t pitch, int32_t width, int32_t height,
                    const StreakParams& params) {
  if (width > kStreakMaxColumns) {
    streakBlurScalar(pixels, pitch, width, height, params);
    return;
  }
  planStreakColumns(params, width, &columns);
  walkStreakRows(pixels, pitch, width, height, params, columns, nullptr, {sse2Step, nullptr});
}
#endif
