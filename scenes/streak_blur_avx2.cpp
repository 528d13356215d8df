// AVX2 form of the streak blur: the SSE2 form's row walk (streak_blur_walk.cpp), with each
// finished row interpolated along the row once for the two rows that sample it, the rows that do
// not read themselves made from those eight pixels a step, and the rows that do read themselves
// as chains of pixels in 32-bit lanes, two rows at a time. Compiled with -mavx2 and only called
// after a processor check, so nothing here is shared with other files (no inline function of a
// common header, std::min included, which the linker could pick for code that runs without AVX2).
#if defined(__x86_64__)
#include <cassert>
#include <immintrin.h>

#include "scenes/streak_blur_simd.h"

namespace {

// The two interpolations of the sample in 16-bit lanes with unsigned high products, which floor:
// for d in -255..255 and w in 0..32767, mulhi((d + 256) << 7, 2w) = floor(d w / 2^8) + w, and for
// d in -32640..32640, mulhi(d + 32768, 2w) = floor(d w / 2^15) + w. One product each instead of
// the low and high halves of a signed one.
// a + (b - a) wx in Q7, plus wx, for whole levels a and b; b1 is b + 256.
inline __m256i rowPlusWx(__m256i a, __m256i b1, __m256i wx2) {
  __m256i u = _mm256_slli_epi16(_mm256_sub_epi16(b1, a), 7);
  return _mm256_add_epi16(_mm256_slli_epi16(a, 7), _mm256_mulhi_epu16(u, wx2));
}

// a + (b - a) wy in Q7, for a and b in Q7.
inline __m256i verticalQ7(__m256i a, __m256i b, __m256i wy, __m256i wy2) {
  __m256i d = _mm256_xor_si256(_mm256_sub_epi16(b, a), _mm256_set1_epi16(-32768));
  return _mm256_sub_epi16(_mm256_add_epi16(a, _mm256_mulhi_epu16(d, wy2)), wy);
}

// (own * 128 * drop + sample * keep) >> 22 per channel, back in 16-bit lanes.
inline __m256i weighted(__m256i own, __m256i sample, __m256i dropKeep) {
  __m256i own7 = _mm256_slli_epi16(own, 7);
  __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(own7, sample), dropKeep);
  __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(own7, sample), dropKeep);
  return _mm256_packs_epi32(_mm256_srai_epi32(lo, 22), _mm256_srai_epi32(hi, 22));
}

inline __m256i loadWeights(const uint16_t* q) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
}

inline int32_t pairOf(int32_t low, int32_t high) {
  return int32_t(uint32_t(high) << 16 | uint32_t(low));
}

inline __m256i load8(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The bytes of pixels a (lanes 0-3) and b (lanes 4-7), one 32-bit lane each.
inline __m256i pixelPair(const uint32_t* a, const uint32_t* b) {
  return _mm256_cvtepu8_epi32(_mm_insert_epi32(_mm_cvtsi32_si128(int32_t(*a)), int32_t(*b), 1));
}

inline __m256i times(__m256i v, int32_t weight) {
  return _mm256_mullo_epi32(v, _mm256_set1_epi32(weight));
}

// Rows of one chain call unpacked, one 32-bit lane per byte, two rows per column (the first row's
// four bytes, then the second's): the chains read and write these, so that no pixel is unpacked
// or packed inside a chain. 0: the first pair's other rows; 1, 2: each pair's own rows.
alignas(32) int32_t unpackedRows[3][kStreakMaxColumns][8];

inline __m256i loadLanes(const int32_t* q) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(q));
}

void unpackRows(const uint32_t* a, const uint32_t* b, int32_t width, int32_t (*out)[8]) {
  int32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    __m256i v = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x)), 1);
    for (int i = 0; i < 4; ++i) {
      const char k = char(4 * i);
      const __m256i spread = _mm256_setr_epi8(
          k, -1, -1, -1, char(k + 1), -1, -1, -1, char(k + 2), -1, -1, -1, char(k + 3), -1, -1, -1,
          k, -1, -1, -1, char(k + 1), -1, -1, -1, char(k + 2), -1, -1, -1, char(k + 3), -1, -1, -1);
      _mm256_store_si256(reinterpret_cast<__m256i*>(out[x + i]), _mm256_shuffle_epi8(v, spread));
    }
  }
  for (; x < width; ++x) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(out[x]), pixelPair(a + x, b + x));
  }
}

// Lanes hold 0..255 (the fourth 0), so the saturating packs only narrow them.
void packRows(const int32_t (*in)[8], int32_t width, uint32_t* a, uint32_t* b) {
  int32_t x = 0;
  for (; x + 4 <= width; x += 4) {
    __m256i w0 = _mm256_packus_epi32(loadLanes(in[x]), loadLanes(in[x + 1]));
    __m256i w1 = _mm256_packus_epi32(loadLanes(in[x + 2]), loadLanes(in[x + 3]));
    __m256i bytes = _mm256_packus_epi16(w0, w1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a + x), _mm256_castsi256_si128(bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b + x), _mm256_extracti128_si256(bytes, 1));
  }
  for (; x < width; ++x) {
    __m256i w = _mm256_packus_epi32(loadLanes(in[x]), loadLanes(in[x]));
    __m256i bytes = _mm256_packus_epi16(w, w);
    a[x] = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(bytes)));
    b[x] = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
  }
}

// One pair's rows, unpacked: the first in lanes 0-3, the second in lanes 4-7.
struct PairLanes {
  int32_t (*own)[8];
  const int32_t (*other)[8];
  __m256i ownWeight, otherWeight;
};

}  // namespace

// Each pixel waits for the one before it, so what matters is the length of that wait: here it is
// three 32-bit multiply-adds, each a floor of the plain form's sums (which the same products, added
// in 32 bits, give exactly), with the pixel before kept in its lanes instead of reloaded from
// memory. Everything else (the other row, older pixels, the pixel's own old value) is off that
// path, and the two halves of each pair are chains of their own, the second pair a few pixels
// behind the first (it reads the first pair's rows), so four waits overlap.
void streakChainRowsAvx2(const StreakChains& s) {
  const StreakChainPair& first = s.pairs[0];
  // The second pair reads its other rows from the first pair's lanes as they are written.
  for (int i = 0; s.pairCount == 2 && i < 2; ++i) {
    assert(s.pairs[1].other[i] == first.own[i] || s.pairs[1].otherWeight[i] == 0);
  }
  // A zero fourth lane in the last step's weights makes every pixel's fourth byte 0.
  auto lanes = [](int32_t a, int32_t b) { return _mm256_setr_epi32(a, a, a, 0, b, b, b, 0); };
  const __m256i keep = lanes(s.keepWeight, s.keepWeight);
  const __m256i drop = lanes(s.dropWeight * 128, s.dropWeight * 128);
  unpackRows(first.other[0], first.other[1], s.width, unpackedRows[0]);
  PairLanes pairs[2];
  for (int32_t i = 0; i < s.pairCount; ++i) {
    const StreakChainPair& p = s.pairs[i];
    unpackRows(p.own[0], p.own[1], s.width, unpackedRows[1 + i]);
    pairs[i] = PairLanes{unpackedRows[1 + i], unpackedRows[i],
                         lanes(p.ownWeight[0], p.ownWeight[1]),
                         lanes(p.otherWeight[0], p.otherWeight[1])};
  }
  auto pixel = [&](const PairLanes& p, int32_t x, __m256i previous) {
    const StreakChainColumn& c = s.chain[x];
    __m256i other = _mm256_srai_epi32(
        _mm256_add_epi32(times(loadLanes(p.other[c.otherFirst]), c.otherFirstWeight),
                         times(loadLanes(p.other[c.otherSecond]), c.otherSecondWeight)),
        8);
    __m256i near = c.previousWeight != 0 ? times(previous, c.previousWeight)
                                         : times(loadLanes(p.own[c.second]), c.secondWeight);
    __m256i ownSample = _mm256_srai_epi32(
        _mm256_add_epi32(near, times(loadLanes(p.own[c.first]), c.firstWeight)), 8);
    __m256i sample = _mm256_srai_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(ownSample, p.ownWeight),
                         _mm256_mullo_epi32(other, p.otherWeight)),
        15);
    __m256i ownPart = _mm256_mullo_epi32(loadLanes(p.own[x]), drop);
    __m256i out =
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(sample, keep), ownPart), 22);
    _mm256_store_si256(reinterpret_cast<__m256i*>(p.own[x]), out);
    return out;
  };
  // How many pixels the second pair stays behind: enough that the first pair's pixels it reads
  // were stored some steps before.
  constexpr int32_t kLag = 4;
  const int32_t ix = s.ix, rightColumns = s.width - s.ix;
  const int32_t longest = ix > rightColumns ? ix : rightColumns;
  const int32_t steps = longest + (s.pairCount == 2 ? kLag : 0);
  __m256i left0 = _mm256_setzero_si256(), right0 = left0, left1 = left0, right1 = left0;
  for (int32_t k = 0; k < steps; ++k) {
    if (k < ix) left0 = pixel(pairs[0], ix - 1 - k, left0);
    if (k < rightColumns) right0 = pixel(pairs[0], ix + k, right0);
    if (s.pairCount == 2 && k >= kLag) {
      const int32_t j = k - kLag;
      if (j < ix) left1 = pixel(pairs[1], ix - 1 - j, left1);
      if (j < rightColumns) right1 = pixel(pairs[1], ix + j, right1);
    }
  }
  for (int32_t i = 0; i < s.pairCount; ++i) {
    packRows(unpackedRows[1 + i], s.width, s.pairs[i].own[0], s.pairs[i].own[1]);
  }
}

// Where column x of a group of eight sits in the order of StreakGroupWeights.
constexpr int32_t kSlotInGroup[8] = {0, 1, 4, 5, 2, 3, 6, 7};

void streakRowSamplesAvx2(const StreakRow& r, const uint32_t* src, int16_t (*out)[4]) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi8(1);
  const int32_t width = r.width;
  auto one = [&](int32_t x, int16_t* lanes) {
    int32_t fx = x + r.columnOffset[x];
    int32_t fx1 = fx + 1 < width ? fx + 1 : width - 1;
    int32_t wx = r.columnWeight[x][0];
    for (int c = 0; c < 4; ++c) {
      int32_t p0 = int32_t(src[fx] >> (8 * c) & 255), p1 = int32_t(src[fx1] >> (8 * c) & 255);
      lanes[c] = int16_t((p0 * 32768 + (p1 - p0) * wx) >> 8);
    }
  };
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    // Eight pixels read a run of nine neighbouring source pixels; where the sample distance steps
    // inside the group, a second run is loaded and each pixel takes the one of its own offset.
    const StreakGroupWeights& w = r.groupWeights[x >> 3];
    if (!w.together) {
      for (int32_t i = 0; i < 8; ++i) one(x + i, out[x + kSlotInGroup[i]]);
      continue;
    }
    const int32_t first = w.first, last = w.last;
    __m256i p0 = load8(src + x + first), p1 = load8(src + x + first + 1);
    if (last != first) {
      __m256i offsets = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.columnOffset + x));
      __m256i useLast = _mm256_cmpeq_epi32(offsets, _mm256_set1_epi32(last));
      p0 = _mm256_blendv_epi8(p0, load8(src + x + last), useLast);
      p1 = _mm256_blendv_epi8(p1, load8(src + x + last + 1), useLast);
    }
    // The right-hand samples are unpacked with 1 above each byte: the + 256 of rowPlusWx.
    __m256i lo = rowPlusWx(_mm256_unpacklo_epi8(p0, zero), _mm256_unpacklo_epi8(p1, ones),
                           loadWeights(w.twice[0]));
    __m256i hi = rowPlusWx(_mm256_unpackhi_epi8(p0, zero), _mm256_unpackhi_epi8(p1, ones),
                           loadWeights(w.twice[1]));
    lo = _mm256_sub_epi16(lo, loadWeights(w.once[0]));
    hi = _mm256_sub_epi16(hi, loadWeights(w.once[1]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[x]), lo);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out[x + 4]), hi);
  }
  for (; x < width; ++x) one(x, out[x]);
}

void streakRowFromSamplesAvx2(const StreakRow& r, const int16_t (*top)[4],
                              const int16_t (*bottom)[4]) {
  const __m256i zero = _mm256_setzero_si256();
  const int32_t dk = pairOf(r.dropWeight, r.keepWeight);
  const __m256i dropKeep = _mm256_setr_epi32(dk, dk, dk, 0, dk, dk, dk, 0);
  const __m256i wy = _mm256_set1_epi16(int16_t(r.wy));
  const __m256i wy2 = _mm256_set1_epi16(int16_t(uint16_t(2 * r.wy)));
  auto sample = [&](const int16_t* t, const int16_t* b) {
    return verticalQ7(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t)),
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)), wy, wy2);
  };
  const int32_t width = r.width;
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    __m256i own = load8(r.dst + x);
    __m256i lo = weighted(_mm256_unpacklo_epi8(own, zero), sample(top[x], bottom[x]), dropKeep);
    __m256i hi =
        weighted(_mm256_unpackhi_epi8(own, zero), sample(top[x + 4], bottom[x + 4]), dropKeep);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.dst + x), _mm256_packus_epi16(lo, hi));
  }
  for (; x < width; ++x) {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
      int32_t t = top[x][c], b = bottom[x][c];
      int32_t sampled = (t * 32768 + (b - t) * r.wy) >> 15;
      int32_t own = int32_t(r.dst[x] >> (8 * c) & 255);
      out |= uint32_t((own * 128 * r.dropWeight + sampled * r.keepWeight) >> 22) << (8 * c);
    }
    r.dst[x] = out;
  }
}

namespace {

// The call's column plan, and what the AVX2 kernels need of it.
StreakColumnPlan columns;
StreakGroupWeights groupWeights[kStreakMaxColumns / 8];
StreakChainColumn chainColumns[kStreakMaxColumns];

// Finished rows' horizontal interpolations (streakRowSamplesAvx2), each kept for the next row that
// samples the same row; slots are reused in turn, a miss only costs time.
constexpr int kSampleSlots = 6;
int16_t sampleRows[kSampleSlots][kStreakMaxColumns][4];
const uint32_t* sampled[kSampleSlots];
int nextSlot;

// The rows that read themselves wait in pairs: a pair goes with the next one (rows m + 1 of the
// same halves, which read it). pendingHalves: which halves the pending pair's rows are in.
StreakChains pending;
int32_t pendingHalves;

void planGroups(int32_t width) {
  static const int kColumns[2][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}};
  for (int32_t g = 0; g < width / 8; ++g) {
    for (int half = 0; half < 2; ++half) {
      for (int i = 0; i < 16; ++i) {
        const uint16_t w = uint16_t(columns.weight[8 * g + kColumns[half][i / 4]][0]);
        groupWeights[g].twice[half][i] = uint16_t(2 * w);
        groupWeights[g].once[half][i] = w;
      }
    }
    const int32_t x = 8 * g, first = columns.offset[x], last = columns.offset[x + 7];
    const int32_t low = first < last ? first : last, high = first < last ? last : first;
    groupWeights[g].first = first;
    groupWeights[g].last = last;
    groupWeights[g].together = high - low <= 1 && x + low >= 0 && x + high + 9 <= width;
  }
}

// The pixel written just before x in its half is x + 1 on the left, x - 1 on the right; the left
// half's second sample only reaches the right half with weight 0.
void planChains(int32_t width, int32_t ix) {
  for (int32_t x = 0; x < width; ++x) {
    const int32_t fx = x + columns.offset[x], fx1 = fx + 1 < width ? fx + 1 : width - 1;
    const int32_t wx = columns.weight[x][0];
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

const int16_t (*samplesOf(const StreakRow& layout, const uint32_t* source))[4] {
  for (int i = 0; i < kSampleSlots; ++i) {
    if (sampled[i] == source) return sampleRows[i];
  }
  const int slot = nextSlot;
  nextSlot = (nextSlot + 1) % kSampleSlots;
  sampled[slot] = source;
  streakRowSamplesAvx2(layout, source, sampleRows[slot]);
  return sampleRows[slot];
}

void flush() {
  if (pending.pairCount > 0) streakChainRowsAvx2(pending);
  pending.pairCount = 0;
}

void avx2Step(const StreakStep& s) {
  // A row that does not read itself samples finished rows only, so a pending pair goes first.
  if (s.independentCount > 0 || s.halves != pendingHalves) flush();
  for (int32_t i = 0; i < s.independentCount; ++i) {
    const StreakRowPlan& r = s.independent[i];
    const int16_t (*top)[4] = samplesOf(r, r.top);
    const int16_t (*bottom)[4] = samplesOf(r, r.bottom);
    streakRowFromSamplesAvx2(r, top, bottom);
  }
  if (s.chainCount == 0) return;
  StreakChainPair& pair = pending.pairs[pending.pairCount++];
  for (int32_t i = 0; i < 2; ++i) {
    const StreakRowPlan& c = s.chains[i < s.chainCount ? i : 0];
    pair.own[i] = c.dst;
    pair.other[i] = c.ownIsTop ? c.bottom : c.top;
    pair.ownWeight[i] = c.ownIsTop ? 32768 - c.wy : c.wy;
    pair.otherWeight[i] = 32768 - pair.ownWeight[i];
  }
  pendingHalves = s.halves;
  if (pending.pairCount == 2) flush();
}

}  // namespace

void streakBlurAvx2(uint32_t* pixels, int32_t pitch, int32_t width, int32_t height,
                    const StreakParams& params) {
  if (width > kStreakMaxColumns) {
    streakBlurScalar(pixels, pitch, width, height, params);
    return;
  }
  planStreakColumns(params, width, &columns);
  planGroups(width);
  planChains(width, params.ix);
  for (const uint32_t*& source : sampled) source = nullptr;
  nextSlot = 0;
  pending = StreakChains{};
  pending.width = width;
  pending.ix = params.ix;
  pending.chain = chainColumns;
  pending.keepWeight = params.keepWeight;
  pending.dropWeight = params.dropWeight;
  pendingHalves = 0;
  walkStreakRows(pixels, pitch, width, height, params, columns, groupWeights,
                 {avx2Step, flush});
}
#endif
