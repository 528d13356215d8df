// AVX2 lanes of the portable cosine: each lane the plain form's reduction and series, bit for bit.
//
// This file alone is compiled for AVX2 and is only reached after a processor check. It includes no
// shared inline code: a copy of such code built here could be the one the linker keeps for all.
#include "base/portable_math.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>

#include "base/portable_math_constants.h"

namespace {

// The series are long chains of dependent products and sums, so kGroups vectors of four lanes go
// side by side, every step applied to each group in turn: while one group waits on a result the
// others' steps fill the pipes. Each lane still takes the plain form's operations in its order.
constexpr int kGroups = 4;
constexpr int kLanes = 4 * kGroups;

using Group = __m256d[kGroups];

inline __m256d splat(double c) { return _mm256_set1_pd(c); }

// c0 + y (c1 + y (c2 + ...)), innermost first.
template <int kCount>
inline void horner(const Group& y, const double (&c)[kCount], Group& r) {
  for (int g = 0; g < kGroups; ++g) r[g] = splat(c[kCount - 1]);
  for (int i = kCount - 2; i >= 0; --i)
    for (int g = 0; g < kGroups; ++g) r[g] = _mm256_add_pd(splat(c[i]), _mm256_mul_pd(y[g], r[g]));
}

constexpr double kSinSeries[] = {kSin3, kSin5, kSin7, kSin9, kSin11, kSin13, kSin15, kSin17};
constexpr double kCosSeries[] = {kCos4, kCos6, kCos8, kCos10, kCos12, kCos14, kCos16, kCos18};

// twoSum's hi and lo: hi + lo == a + b exactly.
inline void twoSum(__m256d a, __m256d b, __m256d& hi, __m256d& lo) {
  const __m256d s = _mm256_add_pd(a, b);
  const __m256d bPart = _mm256_sub_pd(s, a);
  lo = _mm256_add_pd(_mm256_sub_pd(a, _mm256_sub_pd(s, bPart)), _mm256_sub_pd(b, bPart));
  hi = s;
}

// twoProduct(h, h)'s lo (Dekker's split); the hi is h * h.
inline __m256d squareError(__m256d h, __m256d square) {
  const __m256d c = _mm256_mul_pd(splat(134217729.0), h);
  const __m256d hHi = _mm256_sub_pd(c, _mm256_sub_pd(c, h)), hLo = _mm256_sub_pd(h, hHi);
  __m256d lo = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(hHi, hHi), square),
                             _mm256_mul_pd(hHi, hLo));
  return _mm256_add_pd(_mm256_add_pd(lo, _mm256_mul_pd(hLo, hHi)), _mm256_mul_pd(hLo, hLo));
}

// kLanes cosines; a lane the short reduction does not cover is marked in the returned bits.
int cosineGroup(const double* in, double* out) {
  Group x, k, h, l, sine, cosine;
  __m256i quadrant[kGroups];
  int plain = 0;
  for (int g = 0; g < kGroups; ++g) {
    x[g] = _mm256_loadu_pd(in + 4 * g);
    const __m256d ax = _mm256_andnot_pd(splat(-0.0), x[g]);
    // Not finite (a NaN fails the comparison) or past the short reduction.
    plain |= _mm256_movemask_pd(_mm256_cmp_pd(ax, splat(kMediumLimit), _CMP_NLT_UQ)) << (4 * g);
    k[g] = _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(x[g], splat(kTwoOverPi)), splat(kRoundMagic)),
                         splat(kRoundMagic));
  }
  // reduceMedium: x - k pi/2 in four pieces.
  for (int g = 0; g < kGroups; ++g) {
    const __m256d t = _mm256_sub_pd(x[g], _mm256_mul_pd(k[g], splat(kPiOver2Piece1)));
    __m256d sHi, sLo, s2Hi, s2Lo;
    twoSum(t, _mm256_xor_pd(_mm256_mul_pd(k[g], splat(kPiOver2Piece2)), splat(-0.0)), sHi, sLo);
    twoSum(sHi, _mm256_xor_pd(_mm256_mul_pd(k[g], splat(kPiOver2Piece3)), splat(-0.0)), s2Hi,
           s2Lo);
    const __m256d tail =
        _mm256_sub_pd(_mm256_add_pd(sLo, s2Lo), _mm256_mul_pd(k[g], splat(kPiOver2Piece4)));
    __m256d rHi, rLo;
    twoSum(s2Hi, tail, rHi, rLo);
    // Up to pi/4 the kernels take x itself, in quadrant 0.
    const __m256d ax = _mm256_andnot_pd(splat(-0.0), x[g]);
    const __m256d small = _mm256_cmp_pd(ax, splat(kPiOver4), _CMP_LE_OQ);
    h[g] = _mm256_blendv_pd(rHi, x[g], small);
    l[g] = _mm256_andnot_pd(small, rLo);
    // k is below 2^20 in every lane that keeps its result, so its 32-bit conversion is exact.
    quadrant[g] = _mm256_andnot_si256(_mm256_castpd_si256(small),
                                      _mm256_cvtepi32_epi64(_mm256_cvttpd_epi32(k[g])));
  }
  // sinKernel(h, l): h plus (h z) series + l (1 - z / 2).
  Group z, series;
  for (int g = 0; g < kGroups; ++g) z[g] = _mm256_mul_pd(h[g], h[g]);
  horner(z, kSinSeries, series);
  for (int g = 0; g < kGroups; ++g) {
    const __m256d correction = _mm256_add_pd(
        _mm256_mul_pd(_mm256_mul_pd(h[g], z[g]), series[g]),
        _mm256_mul_pd(l[g], _mm256_sub_pd(splat(1.0), _mm256_mul_pd(splat(0.5), z[g]))));
    sine[g] = _mm256_add_pd(h[g], correction);
  }
  // cosKernel(h, l): 1 - h^2 / 2 with h^2 and the subtraction kept exact, then the series.
  Group w, wError;
  for (int g = 0; g < kGroups; ++g) {
    const __m256d half = _mm256_mul_pd(splat(0.5), z[g]);
    w[g] = _mm256_sub_pd(splat(1.0), half);
    wError[g] = _mm256_sub_pd(_mm256_sub_pd(_mm256_sub_pd(splat(1.0), w[g]), half),
                              _mm256_mul_pd(splat(0.5), squareError(h[g], z[g])));
  }
  horner(z, kCosSeries, series);
  for (int g = 0; g < kGroups; ++g) {
    const __m256d correction = _mm256_add_pd(
        wError[g], _mm256_sub_pd(_mm256_mul_pd(_mm256_mul_pd(z[g], z[g]), series[g]),
                                 _mm256_mul_pd(h[g], l[g])));
    cosine[g] = _mm256_add_pd(w[g], correction);
  }
  for (int g = 0; g < kGroups; ++g) {
    // Quadrants 1 and 3 take the sine (bit 0 moved to the sign bit, which blendv reads); 1 and 2
    // are negated (bit 1 of quadrant + 1 moved to the sign bit).
    const __m256d odd = _mm256_castsi256_pd(_mm256_slli_epi64(quadrant[g], 63));
    const __m256d flip = _mm256_castsi256_pd(_mm256_slli_epi64(
        _mm256_srli_epi64(_mm256_add_epi64(quadrant[g], _mm256_set1_epi64x(1)), 1), 63));
    __m256d result = _mm256_xor_pd(_mm256_blendv_pd(cosine[g], sine[g], odd), flip);
    const __m256d ax = _mm256_andnot_pd(splat(-0.0), x[g]);
    result = _mm256_blendv_pd(result, splat(1.0), _mm256_cmp_pd(ax, splat(kTiny), _CMP_LT_OQ));
    _mm256_storeu_pd(out + 4 * g, result);
  }
  return plain;
}

}  // namespace

void portableCosAvx2(const double* x, double* out, int32_t count) {
  for (int32_t first = 0; first < count; first += kLanes) {
    const int32_t n = count - first < kLanes ? count - first : kLanes;
    // A short last group is padded with zeros, whose cosines are dropped.
    alignas(32) double in[kLanes] = {}, result[kLanes];
    for (int32_t i = 0; i < n; ++i) in[i] = x[first + i];
    const int plain = cosineGroup(in, result);
    for (int32_t i = 0; i < n; ++i)
      out[first + i] = (plain >> i) & 1 ? portableCos(in[i]) : result[i];
  }
}
#endif
