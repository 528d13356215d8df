// The AVX2 span drawing shared by the AVX2 span routines and the AVX2 rasterizer: eight pixels per
// step, each pixel's 8.8 channels in four 16-bit lanes.
//
// Include only from *_avx2.cpp files: these are compiled for AVX2, and an inline copy made
// elsewhere would be built without it.
#pragma once

#include <immintrin.h>

#include <cstdint>

// Pixels i, i + 1 (low half) and i + 4, i + 5 (high half) in one register, i + 2, i + 3 and
// i + 6, i + 7 in the other, laid out b, g, r, 0 as in the pixel's bytes: packing the two works
// within each half and puts the eight colours back in order.
struct Accumulators8 {
  __m256i low, high, step8;
};

// The 8.8 values of blue, green and red, each truncated to 16 bits, as one pixel's four lanes.
inline long long pixelLanes(int32_t b, int32_t g, int32_t r) {
  return static_cast<long long>(uint64_t(uint16_t(b >> 8)) | uint64_t(uint16_t(g >> 8)) << 16 |
                                uint64_t(uint16_t(r >> 8)) << 32);
}

// What a span's first eight pixels add to its start colour, and the step of eight, from the
// per-pixel steps: a polygon's spans all share them.
struct Offsets8 {
  __m256i low, high, step8;
};

// From the steps as one pixel's lanes in every 64-bit lane.
inline Offsets8 offsets8(__m256i step) {
  // Pixels i, i + 1, i + 4 and i + 5 are 0, 1, 4 and 5 steps on; the products wrap like the sums.
  const __m256i offsets = _mm256_setr_epi16(0, 0, 0, 0, 1, 1, 1, 1, 4, 4, 4, 4, 5, 5, 5, 5);
  Offsets8 o;
  o.low = _mm256_mullo_epi16(step, offsets);
  o.high = _mm256_add_epi16(o.low, _mm256_slli_epi16(step, 1));
  o.step8 = _mm256_slli_epi16(step, 3);
  return o;
}

inline Offsets8 offsets8(int32_t stepB, int32_t stepG, int32_t stepR) {
  return offsets8(_mm256_set1_epi64x(pixelLanes(stepB, stepG, stepR)));
}

inline Accumulators8 accumulators8(int32_t b, int32_t g, int32_t r, const Offsets8& o) {
  const __m256i start = _mm256_set1_epi64x(pixelLanes(b, g, r));
  return {_mm256_add_epi16(start, o.low), _mm256_add_epi16(start, o.high), o.step8};
}

// Eight packed 0x00RRGGBB colours from the accumulators' top bytes.
inline __m256i colours8(const Accumulators8& w) {
  return _mm256_packus_epi16(_mm256_srli_epi16(w.low, 8), _mm256_srli_epi16(w.high, 8));
}

inline void step8(Accumulators8& w) {
  w.low = _mm256_add_epi16(w.low, w.step8);
  w.high = _mm256_add_epi16(w.high, w.step8);
}

// The last one to eight pixels go through a mask rather than down a branch for each length: spans
// of a few pixels are the common case, and their lengths are too mixed to predict.
template <bool kAdd>
inline void drawSpan8(uint32_t* dest, int32_t left, Accumulators8 w) {
  for (; left > 8; left -= 8, dest += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(dest);
    const __m256i c = colours8(w);
    _mm256_storeu_si256(p, kAdd ? _mm256_adds_epu8(_mm256_loadu_si256(p), c) : c);
    step8(w);
  }
  int* p = reinterpret_cast<int*>(dest);
  const __m256i mask =
      _mm256_cmpgt_epi32(_mm256_set1_epi32(left), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  __m256i c = colours8(w);
  if (kAdd) c = _mm256_adds_epu8(_mm256_maskload_epi32(p, mask), c);
  _mm256_maskstore_epi32(p, mask, c);
}
