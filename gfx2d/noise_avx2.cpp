// AVX2 twin of smoothNoise over many values: four to a register, the cosines sixteen at a time.
//
// This file alone is compiled for AVX2 and is only reached after a processor check. It includes no
// shared inline code: a copy of such code built here could be the one the linker keeps for all.
#include "gfx2d/noise.h"
#include "gfx2d/kernels.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>

#include "base/portable_math.h"

namespace {

constexpr int32_t kChunk = 64;

// noiseHash of each lane: 32-bit products keep their low halves, as the plain form's wrap.
inline __m256d noiseHashLanes(__m128i n) {
  const __m128i m = _mm_xor_si128(n, _mm_slli_epi32(n, 13));
  const __m128i inner = _mm_add_epi32(
      _mm_mullo_epi32(_mm_mullo_epi32(m, m), _mm_set1_epi32(15731)), _mm_set1_epi32(789221));
  const __m128i r = _mm_and_si128(
      _mm_sub_epi32(_mm_mullo_epi32(m, inner), _mm_set1_epi32(771171059)),
      _mm_set1_epi32(0x7FFFFFFF));
  return _mm256_sub_pd(_mm256_set1_pd(1.0),
                       _mm256_mul_pd(_mm256_cvtepi32_pd(r), _mm256_set1_pd(1.0 / 1073741824.0)));
}

}  // namespace

void smoothNoiseAvx2(const float* x, float* out, int32_t count) {
  for (int32_t first = 0; first < count; first += kChunk) {
    const int32_t n = count - first < kChunk ? count - first : kChunk;
    // Padded to whole registers with zeros, whose results are dropped.
    alignas(32) float in[kChunk] = {}, result[kChunk];
    alignas(32) int32_t cell[kChunk];
    alignas(32) double phase[kChunk], cosine[kChunk];
    for (int32_t i = 0; i < n; ++i) in[i] = x[first + i];
    const int32_t padded = (n + 3) & ~3;
    for (int32_t i = 0; i < padded; i += 4) {
      // cellPhase: the float difference from the cell's start a = trunc(x), then a double product.
      const __m128 v = _mm_load_ps(in + i);
      const __m128i a = _mm_cvttps_epi32(v);
      _mm_store_si128(reinterpret_cast<__m128i*>(cell + i), a);
      _mm256_store_pd(phase + i, _mm256_mul_pd(_mm256_cvtps_pd(_mm_sub_ps(v, _mm_cvtepi32_ps(a))),
                                               _mm256_set1_pd(3.14159265358979323846)));
    }
    portableCosAvx2(phase, cosine, padded);
    for (int32_t i = 0; i < padded; i += 4) {
      // cellBlend: t and 1 - t are floats, the products and the sum doubles, the second product
      // rounded to float before the sum.
      const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(cell + i));
      const __m256d c = _mm256_load_pd(cosine + i);
      const __m128 t = _mm256_cvtpd_ps(
          _mm256_sub_pd(_mm256_set1_pd(0.5), _mm256_mul_pd(_mm256_set1_pd(0.5), c)));
      const __m256d low =
          _mm256_mul_pd(noiseHashLanes(a), _mm256_cvtps_pd(_mm_sub_ps(_mm_set1_ps(1.0f), t)));
      const __m128 high = _mm256_cvtpd_ps(
          _mm256_mul_pd(noiseHashLanes(_mm_add_epi32(a, _mm_set1_epi32(1))), _mm256_cvtps_pd(t)));
      _mm_store_ps(result + i, _mm256_cvtpd_ps(_mm256_add_pd(low, _mm256_cvtps_pd(high))));
    }
    for (int32_t i = 0; i < n; ++i) out[first + i] = result[i];
  }
}
#endif
