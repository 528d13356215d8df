// Light at the corners of eight faces at once, a face in each AVX2 lane: every step is one
// correctly rounded operation in each lane, in the plain form's order, so the lanes give its bits.
//
// This file is compiled for AVX2 and is only reached after a processor check. It uses no shared
// inline code: a copy of such code built here could be the one the linker keeps for all.
#include "engine3d/corner_light.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>

#include "base/portable_math.h"

namespace {

// (a.x b.x + a.y b.y) + a.z b.z in each lane.
__m256 dot(__m256 ax, __m256 ay, __m256 az, __m256 bx, __m256 by, __m256 bz) {
  return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(ax, bx), _mm256_mul_ps(ay, by)),
                       _mm256_mul_ps(az, bz));
}

// 0 where the lane is below 0, the lane itself otherwise (NaN and -0 stay).
__m256 zeroBelowZero(__m256 v) {
  return _mm256_andnot_ps(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_LT_OQ), v);
}

// Below 5 or not a number: 5; above 250: 250.
__m256 clampLanes(__m256 c) {
  const __m256 top = _mm256_set1_ps(250.0f), bottom = _mm256_set1_ps(5.0f);
  const __m256 above = _mm256_cmp_ps(c, top, _CMP_GT_OQ);
  const __m256 inRange = _mm256_cmp_ps(c, bottom, _CMP_GE_OQ);
  return _mm256_blendv_ps(bottom, _mm256_blendv_ps(c, top, above), inRange);
}

// The pow20 of the four-lane form on each half.
__m256 pow20(__m256 s) {
  const __m128 low = portablePow20Lanes(_mm256_castps256_ps128(s));
  const __m128 high = portablePow20Lanes(_mm256_extractf128_ps(s, 1));
  return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

}  // namespace

void lightFacesAvx2(const FaceToLight* faces, int count, const ChannelColour& diffuse,
                    const ChannelColour& specular, LitCorners* out) {
  // Lanes past count repeat the last face and are dropped.
  int lane[8];
  for (int j = 0; j < 8; ++j) lane[j] = j < count ? j : count - 1;
  auto each = [&](auto value) {
    return _mm256_setr_ps(value(faces[lane[0]]), value(faces[lane[1]]), value(faces[lane[2]]),
                          value(faces[lane[3]]), value(faces[lane[4]]), value(faces[lane[5]]),
                          value(faces[lane[6]]), value(faces[lane[7]]));
  };
  const __m256 nx = each([](const FaceToLight& f) { return f.n.x; });
  const __m256 ny = each([](const FaceToLight& f) { return f.n.y; });
  const __m256 nz = each([](const FaceToLight& f) { return f.n.z; });
  const __m256 signBit = _mm256_set1_ps(-0.0f);
  const __m256 fixedOne = _mm256_set1_ps(65536.0f);
  for (int k = 0; k < 3; ++k) {
    const __m256 Lx = each([k](const FaceToLight& f) { return f.corners[k]->fromLight.x; });
    const __m256 Ly = each([k](const FaceToLight& f) { return f.corners[k]->fromLight.y; });
    const __m256 Lz = each([k](const FaceToLight& f) { return f.corners[k]->fromLight.z; });
    const __m256 Vx = each([k](const FaceToLight& f) { return f.corners[k]->fromEye.x; });
    const __m256 Vy = each([k](const FaceToLight& f) { return f.corners[k]->fromEye.y; });
    const __m256 Vz = each([k](const FaceToLight& f) { return f.corners[k]->fromEye.z; });

    const __m256 d = zeroBelowZero(_mm256_xor_ps(dot(Lx, Ly, Lz, nx, ny, nz), signBit));
    const __m256 twoD = _mm256_mul_ps(_mm256_set1_ps(2.0f), d);
    __m256 Rx = _mm256_add_ps(Lx, _mm256_mul_ps(twoD, nx));
    __m256 Ry = _mm256_add_ps(Ly, _mm256_mul_ps(twoD, ny));
    __m256 Rz = _mm256_add_ps(Lz, _mm256_mul_ps(twoD, nz));
    const __m256 inverse =
        _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_sqrt_ps(dot(Rx, Ry, Rz, Rx, Ry, Rz)));
    Rx = _mm256_mul_ps(Rx, inverse);
    Ry = _mm256_mul_ps(Ry, inverse);
    Rz = _mm256_mul_ps(Rz, inverse);
    const __m256 s = zeroBelowZero(_mm256_xor_ps(dot(Rx, Ry, Rz, Vx, Vy, Vz), signBit));
    const __m256 S = pow20(s);

    auto channel = [&](float spec, float diff) {
      return clampLanes(_mm256_add_ps(_mm256_mul_ps(S, _mm256_set1_ps(spec)),
                                      _mm256_mul_ps(d, _mm256_set1_ps(diff))));
    };
    const __m256 r = channel(specular.r, diffuse.r);
    const __m256 g = channel(specular.g, diffuse.g);
    const __m256 b = channel(specular.b, diffuse.b);
    // Unaligned stores: a 64-bit Windows build cannot promise 32-byte alignment on the stack.
    float f[3][8];
    int32_t x[3][8];
    _mm256_storeu_ps(f[0], r);
    _mm256_storeu_ps(f[1], g);
    _mm256_storeu_ps(f[2], b);
    // The conversion gives INT32_MIN for NaN and out-of-range values, as truncToInt32 does.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(x[0]),
                       _mm256_cvttps_epi32(_mm256_mul_ps(r, fixedOne)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(x[1]),
                       _mm256_cvttps_epi32(_mm256_mul_ps(g, fixedOne)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(x[2]),
                       _mm256_cvttps_epi32(_mm256_mul_ps(b, fixedOne)));
    for (int j = 0; j < count; ++j) {
      out[j].r[k] = f[0][j];
      out[j].g[k] = f[1][j];
      out[j].b[k] = f[2][j];
      out[j].fixedR[k] = x[0][j];
      out[j].fixedG[k] = x[1][j];
      out[j].fixedB[k] = x[2][j];
    }
  }
}

#endif
