// Records turned into AVX2 lanes, shared by the AVX2 batch stage and the AVX2 back-face cull.
//
// Include only from *_avx2.cpp files: these are compiled for AVX2, and an inline copy made
// elsewhere would be built without it.
#pragma once

#include <immintrin.h>

// row[j] holds floats 0-3 of record j in its low half and of record j + 4 in its high half; the
// result's v[i] holds float i of records 0-7 in lanes 0-7. The turn works within each half.
struct Lanes4 {
  __m256 v[4];
};

inline Lanes4 turnHalves(const __m256 row[4]) {
  const __m256 t0 = _mm256_unpacklo_ps(row[0], row[1]), t1 = _mm256_unpacklo_ps(row[2], row[3]);
  const __m256 t2 = _mm256_unpackhi_ps(row[0], row[1]), t3 = _mm256_unpackhi_ps(row[2], row[3]);
  return {{_mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0)),
           _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2)),
           _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0)),
           _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2))}};
}
