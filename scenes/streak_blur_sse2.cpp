// SSE2 form of the streak blur, byte for byte the scalar kernel's result.
//
// Rows are done outward from the centre row as in the scalar kernel, but each row covers both
// halves at once (reads across the centre column only ever get a zero weight, so the order of the
// quadrants does not matter). A row whose two sample rows are both finished rows does not read
// itself: its pixels are independent and go four at a time. The sample column of a pixel depends
// only on its column, and stays a fixed distance from it for about 40 pixels at a time, so four
// neighbouring pixels read runs of neighbouring pixels with plain unaligned loads. Rows near
// the centre read pixels of their own row just written; they go one pixel at a time, in order, with
// independent rows interleaved. At the AVX2 level the same walk hands its rows to
// streak_blur_avx2.cpp: each finished row is interpolated along the row once for the two rows that
// sample it, and the rows that read themselves go as chains of 32-bit lanes, two rows at a time.
#if defined(__SSE2__)
#include <emmintrin.h>

#include <algorithm>

#include "scenes/streak_blur.h"
#include "scenes/streak_blur_simd.h"

namespace {

// Per-column sample offset (floor of the sample column minus the column) and Q15 weight, for every
// row of one call, and where the AVX2 chain of a row that reads itself finds each column's samples.
int32_t columnOffset[kStreakMaxColumns];
int16_t columnWeight[kStreakMaxColumns][4];  // the weight once per byte of the pixel
StreakChainColumn chainColumns[kStreakMaxColumns];
StreakGroupWeights groupWeights[kStreakMaxColumns / 8];

// At the AVX2 level, finished rows' horizontal interpolations (streakRowSamplesAvx2), each kept
// for the next row that samples the same row; slots are reused in turn, a miss only costs time.
#if defined(__x86_64__)
constexpr int kSampleSlots = 6;
int16_t sampleRows[kSampleSlots][kStreakMaxColumns][4];
#endif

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

}  // namespace

static void streakBlurRows(uint32_t* pixels, int32_t pitch, int32_t width, int32_t height,
                           const StreakParams& p, bool avx2) {
  if (width > kStreakMaxColumns) {
    streakBlurScalar(pixels, pitch, width, height, p);
    return;
  }
  const int32_t ix = p.ix, iy = p.iy;
  for (int32_t x = 0; x < width; ++x) {
    int32_t sx = x < ix ? (ix - 1) * 65536 - (ix - 1 - x) * p.step : ix * 65536 + (x - ix) * p.step;
    columnOffset[x] = (sx >> 16) - x;
    int16_t w = int16_t((sx & 0xFFFF) >> 1);
    for (int c = 0; c < 4; ++c) columnWeight[x][c] = w;
  }
  if (avx2) {
    for (int32_t g = 0; g < width / 8; ++g) {
      static const int kColumns[2][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}};
      for (int half = 0; half < 2; ++half) {
        for (int i = 0; i < 16; ++i) {
          const uint16_t w = uint16_t(columnWeight[8 * g + kColumns[half][i / 4]][0]);
          groupWeights[g].twice[half][i] = uint16_t(2 * w);
          groupWeights[g].once[half][i] = w;
        }
      }
      const int32_t x = 8 * g, first = columnOffset[x], last = columnOffset[x + 7];
      const int32_t low = std::min(first, last), high = std::max(first, last);
      groupWeights[g].first = first;
      groupWeights[g].last = last;
      groupWeights[g].together = high - low <= 1 && x + low >= 0 && x + high + 9 <= width;
    }
    // The pixel written just before x in its half is x + 1 on the left, x - 1 on the right; the
    // left half's second sample only reaches the right half with weight 0.
    for (int32_t x = 0; x < width; ++x) {
      const int32_t fx = x + columnOffset[x], fx1 = std::min(fx + 1, width - 1);
      const int32_t wx = columnWeight[x][0];
      const int32_t previous = x < ix ? x + 1 : x - 1;
      const bool hasPrevious = x < ix ? previous < ix : previous >= ix;
      StreakChainColumn c{x, x, 0, 0, 0, fx, fx1, 32768 - wx, wx};
      if (hasPrevious && fx == previous) {
        c.previousWeight = 32768 - wx;
        if (wx != 0) c.first = fx1, c.firstWeight = wx;
      } else if (hasPrevious && fx1 == previous && wx != 0) {
        c.previousWeight = wx;
        c.first = fx, c.firstWeight = 32768 - wx;
      } else {
        c.first = fx, c.firstWeight = 32768 - wx;
        if (wx != 0) c.second = fx1, c.secondWeight = wx;
      }
      chainColumns[x] = c;
    }
  }
  auto row = [&](int32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + int64_t(y) * pitch);
  };
  const __m128i zero = _mm_setzero_si128();
  const __m128i dropKeep =
      _mm_set1_epi32(int32_t(uint32_t(p.keepWeight) << 16 | uint32_t(p.dropWeight)));
  const __m128i colourMask = _mm_set1_epi32(0x00FFFFFF);

  // Sample rows and weight of row m of a half; a row that reads itself must go pixel by pixel.
  struct RowPlan : StreakRow {
    bool readsItself;
    bool ownIsTop;
  };
  auto plan = [&](int32_t y0, int32_t dy, int32_t m) {
    int32_t sy = y0 * 65536 + dy * p.step * m;
    int32_t y = y0 + dy * m, fy = sy >> 16, fy1 = std::min(fy + 1, height - 1);
    RowPlan r;
    static_cast<StreakRow&>(r) = StreakRow{row(y),         row(fy),      row(fy1),
                                           (sy & 0xFFFF) >> 1, width,    columnOffset,
                                           columnWeight,   groupWeights, p.keepWeight,
                                           p.dropWeight};
    r.readsItself = fy == y || fy1 == y;
    r.ownIsTop = fy == y;
    return r;
  };
  // One pixel, its channels side by side: four-byte loads only, so a pixel written a moment ago is
  // forwarded straight from the store.
  auto onePixelSimd = [&](const RowPlan& r, int32_t x) {
    int32_t fx = x + columnOffset[x];
    int32_t fx1 = std::min(fx + 1, width - 1);
    __m128i left = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(r.top[fx])),
                                      _mm_cvtsi32_si128(int32_t(r.bottom[fx])));
    __m128i right = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(r.top[fx1])),
                                       _mm_cvtsi32_si128(int32_t(r.bottom[fx1])));
    __m128i wx = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&columnWeight[x][0]));
    wx = _mm_unpacklo_epi64(wx, wx);
    // Top and bottom rows at once, then the bottom row's result swapped under the top's.
    __m128i rows = horizontalQ7(_mm_unpacklo_epi8(left, zero), _mm_unpacklo_epi8(right, zero), wx);
    __m128i sample = verticalQ7(rows, _mm_shuffle_epi32(rows, 0x4E), _mm_set1_epi16(int16_t(r.wy)));
    __m128i own = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(r.dst[x])), zero);
    __m128i out = weightedLo(own, sample, dropKeep);
    out = _mm_packs_epi32(out, out);
    r.dst[x] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(out, zero))) & 0x00FFFFFFu;
  };
#if defined(__x86_64__)
  const uint32_t* sampled[kSampleSlots] = {};
  int nextSlot = 0;
  auto samplesOf = [&](const StreakRow& layout, const uint32_t* source) {
    for (int i = 0; i < kSampleSlots; ++i) {
      if (sampled[i] == source) return sampleRows[i];
    }
    const int slot = nextSlot;
    nextSlot = (nextSlot + 1) % kSampleSlots;
    sampled[slot] = source;
    streakRowSamplesAvx2(layout, source, sampleRows[slot]);
    return sampleRows[slot];
  };
#endif
  auto independentRow = [&](const RowPlan& r) {
#if defined(__x86_64__)
    if (avx2) {
      const int16_t (*top)[4] = samplesOf(r, r.top);
      const int16_t (*bottom)[4] = samplesOf(r, r.bottom);
      streakRowFromSamplesAvx2(r, top, bottom);
      return;
    }
#endif
    const __m128i wy = _mm_set1_epi16(int16_t(r.wy));
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
      // Four pixels read two runs of five neighbouring source pixels; where the sample distance
      // steps inside the group, both runs are loaded and each pixel takes the one of its offset.
      const int32_t first = columnOffset[x], last = columnOffset[x + 3];
      const int32_t low = std::min(first, last), high = std::max(first, last);
      if (high - low > 1 || x + low < 0 || x + high + 5 > width) {
        for (int32_t i = 0; i < 4; ++i) onePixelSimd(r, x + i);
        continue;
      }
      auto load4 = [](const uint32_t* q) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      };
      __m128i t0 = load4(r.top + x + first), t1 = load4(r.top + x + first + 1);
      __m128i b0 = load4(r.bottom + x + first), b1 = load4(r.bottom + x + first + 1);
      if (last != first) {
        __m128i offsets = load4(reinterpret_cast<const uint32_t*>(columnOffset + x));
        __m128i useLast = _mm_cmpeq_epi32(offsets, _mm_set1_epi32(last));
        auto pick = [&](__m128i a, __m128i b) {
          return _mm_or_si128(_mm_andnot_si128(useLast, a), _mm_and_si128(useLast, b));
        };
        t0 = pick(t0, load4(r.top + x + last));
        t1 = pick(t1, load4(r.top + x + last + 1));
        b0 = pick(b0, load4(r.bottom + x + last));
        b1 = pick(b1, load4(r.bottom + x + last + 1));
      }
      __m128i own = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.dst + x));
      __m128i wxLo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&columnWeight[x][0]));
      __m128i wxHi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&columnWeight[x + 2][0]));
      __m128i lo = streakTwo(_mm_unpacklo_epi8(own, zero), _mm_unpacklo_epi8(t0, zero),
                             _mm_unpacklo_epi8(t1, zero), _mm_unpacklo_epi8(b0, zero),
                             _mm_unpacklo_epi8(b1, zero), wxLo, wy, dropKeep);
      __m128i hi = streakTwo(_mm_unpackhi_epi8(own, zero), _mm_unpackhi_epi8(t0, zero),
                             _mm_unpackhi_epi8(t1, zero), _mm_unpackhi_epi8(b0, zero),
                             _mm_unpackhi_epi8(b1, zero), wxHi, wy, dropKeep);
      __m128i out = _mm_and_si128(_mm_packus_epi16(lo, hi), colourMask);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(r.dst + x), out);
    }
    for (; x < width; ++x) onePixelSimd(r, x);
  };

  // At the AVX2 level the rows that read themselves go to streakChainRowsAvx2 a pair at a time, and
  // a pair waits for the next one (rows m + 1 of the same halves, which read it) to go with it.
  StreakChains pending{};
  pending.width = width;
  pending.ix = ix;
  pending.chain = chainColumns;
  pending.keepWeight = p.keepWeight;
  pending.dropWeight = p.dropWeight;
  int32_t pendingHalves = 0;  // which halves the pending pair's rows are in: 1 upper, 2 lower
  auto flush = [&] {
#if defined(__x86_64__)
    if (pending.pairCount > 0) streakChainRowsAvx2(pending);
#endif
    pending.pairCount = 0;
  };

  // Row m of the upper half (rows iy - 1 up to 0) and row m of the lower half (rows iy down) never
  // read each other, nor does the left part of a row read its right part: the rows that must go
  // pixel by pixel are walked as up to four chains side by side, so their latencies overlap.
  const int32_t rowsUp = iy, rowsDown = height - iy;
  for (int32_t m = 0; m < std::max(rowsUp, rowsDown); ++m) {
    RowPlan chains[2], independent[2];
    int32_t chainCount = 0, independentCount = 0, halves = 0;
    auto sort = [&](const RowPlan& r, int32_t half) {
      if (r.readsItself) {
        chains[chainCount++] = r;
        halves |= half;
      } else {
        independent[independentCount++] = r;
      }
    };
    if (m < rowsUp) sort(plan(iy - 1, -1, m), 1);
    if (m < rowsDown) sort(plan(iy, +1, m), 2);
    // A row that does not read itself samples finished rows only, so a pending pair goes first.
    if (avx2 && (independentCount > 0 || halves != pendingHalves)) flush();
    for (int32_t i = 0; i < independentCount; ++i) independentRow(independent[i]);
    if (chainCount == 0) continue;
    if (avx2) {
      StreakChainPair& pair = pending.pairs[pending.pairCount++];
      for (int32_t i = 0; i < 2; ++i) {
        const RowPlan& c = chains[i < chainCount ? i : 0];
        pair.own[i] = c.dst;
        pair.other[i] = c.ownIsTop ? c.bottom : c.top;
        pair.ownWeight[i] = c.ownIsTop ? 32768 - c.wy : c.wy;
        pair.otherWeight[i] = 32768 - pair.ownWeight[i];
      }
      pendingHalves = halves;
      if (pending.pairCount == 2) flush();
      continue;
    }
    // Left parts go from column ix - 1 down to 0, right parts from ix up to width - 1.
    const int32_t longest = std::max(ix, width - ix);
    if (chainCount == 2) {
      const RowPlan& a = chains[0];
      const RowPlan& b = chains[1];
      for (int32_t k = 0; k < longest; ++k) {
        if (k < ix) {
          onePixelSimd(a, ix - 1 - k);
          onePixelSimd(b, ix - 1 - k);
        }
        if (k < width - ix) {
          onePixelSimd(a, ix + k);
          onePixelSimd(b, ix + k);
        }
      }
    } else {
      const RowPlan& a = chains[0];
      for (int32_t k = 0; k < longest; ++k) {
        if (k < ix) onePixelSimd(a, ix - 1 - k);
        if (k < width - ix) onePixelSimd(a, ix + k);
      }
    }
  }
  flush();
}

void streakBlurSse2(uint32_t* pixels, int32_t pitch, int32_t width, int32_t height,
                    const StreakParams& params) {
  streakBlurRows(pixels, pitch, width, height, params, false);
}

void streakBlurAvx2(uint32_t* pixels, int32_t pitch, int32_t width, int32_t height,
                    const StreakParams& params) {
  streakBlurRows(pixels, pitch, width, height, params, true);
}
#endif
