// A batch of faces lit and given their colour planes eight at a time, a face in each AVX2 lane:
// every step is one correctly rounded operation in each lane, in the plain form's order, so the
// lanes give its bits.
//
// This file is compiled for AVX2 and is only reached after a processor check. The only shared
// inline code it includes is lanes_avx2.h's, shared with other AVX2 files alone.
#include "engine3d/face_batch.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>

#include <cstddef>

#include "base/portable_math.h"
#include "engine3d/lanes_avx2.h"

// A face's normal and a corner's terms are read four floats at a time, the fourth of the normal's
// being the entry's padding and the last of a corner's its screen point.
static_assert(sizeof(FaceListEntry) - offsetof(FaceListEntry, normal) >= 4 * sizeof(float),
              "four floats from the normal stay within the entry");
static_assert(offsetof(VertexTerms, fromLight) == 0 && offsetof(VertexTerms, fromEye) == 12 &&
                  offsetof(VertexTerms, screen) == 24,
              "a corner's terms start with its two directions and its screen point");
static_assert(kFaceBatch % 8 == 0, "a batch is whole groups of eight columns");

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

// Four floats from each of eight records, turned so that lane j of v[i] is float i of record j.
Lanes4 columns(const float* const records[8]) {
  __m256 row[4];
  for (int j = 0; j < 4; ++j)
    row[j] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(records[j])),
                                  _mm_loadu_ps(records[j + 4]), 1);
  return turnHalves(row);
}

// Lane j of the result: truncToInt32 of lane j of v, NaN and out of range giving INT32_MIN.
__m256i truncated(__m256 v) { return _mm256_cvttps_epi32(v); }

// Faces entries[0 .. 7] into columns column .. column + 7; lanes past count repeat the last face.
void lightEight(const FaceListEntry* entries, int count, const VertexTerms* terms,
                const ChannelColour& diffuse, const ChannelColour& specular, int column,
                FaceBatch* out) {
  const float* normals[8];
  const float* corners[3][8];
  for (int j = 0; j < 8; ++j) {
    const FaceListEntry& entry = entries[j < count ? j : count - 1];
    normals[j] = &entry.normal.x;
    corners[0][j] = &terms[entry.face->a].fromLight.x;
    corners[1][j] = &terms[entry.face->b].fromLight.x;
    corners[2][j] = &terms[entry.face->c].fromLight.x;
  }
  const Lanes4 n = columns(normals);
  const __m256 nx = n.v[0], ny = n.v[1], nz = n.v[2];
  const __m256 signBit = _mm256_set1_ps(-0.0f);
  const __m256 fixedOne = _mm256_set1_ps(65536.0f);
  __m256 screenX[3], screenY[3], red[3], green[3], blue[3];
  for (int k = 0; k < 3; ++k) {
    // Floats 0-3 of a corner's terms: fromLight and fromEye.x; floats 4-7: fromEye.y, .z, screen.
    const float* upper[8];
    for (int j = 0; j < 8; ++j) upper[j] = corners[k][j] + 4;
    const Lanes4 first = columns(corners[k]), second = columns(upper);
    const __m256 Lx = first.v[0], Ly = first.v[1], Lz = first.v[2];
    const __m256 Vx = first.v[3], Vy = second.v[0], Vz = second.v[1];
    screenX[k] = second.v[2];
    screenY[k] = second.v[3];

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
    red[k] = channel(specular.r, diffuse.r);
    green[k] = channel(specular.g, diffuse.g);
    blue[k] = channel(specular.b, diffuse.b);
    _mm256_storeu_ps(&out->r[k][column], red[k]);
    _mm256_storeu_ps(&out->g[k][column], green[k]);
    _mm256_storeu_ps(&out->b[k][column], blue[k]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(&out->fixedR[k][column]),
                        truncated(_mm256_mul_ps(red[k], fixedOne)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(&out->fixedG[k][column]),
                        truncated(_mm256_mul_ps(green[k], fixedOne)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(&out->fixedB[k][column]),
                        truncated(_mm256_mul_ps(blue[k], fixedOne)));
  }

  // The colour plane through the three corners.
  const __m256 dx1 = _mm256_sub_ps(screenX[1], screenX[0]);
  const __m256 dy1 = _mm256_sub_ps(screenY[1], screenY[0]);
  const __m256 dx2 = _mm256_sub_ps(screenX[2], screenX[0]);
  const __m256 dy2 = _mm256_sub_ps(screenY[2], screenY[0]);
  const __m256 k = _mm256_div_ps(
      _mm256_set1_ps(65536.0f), _mm256_sub_ps(_mm256_mul_ps(dx1, dy2), _mm256_mul_ps(dx2, dy1)));
  auto steps = [&](const __m256 c[3], int32_t* ddx, int32_t* ddy) {
    const __m256 d1 = _mm256_sub_ps(c[1], c[0]), d2 = _mm256_sub_ps(c[2], c[0]);
    const __m256 x = _mm256_sub_ps(_mm256_mul_ps(d1, dy2), _mm256_mul_ps(d2, dy1));
    const __m256 y = _mm256_sub_ps(_mm256_mul_ps(d2, dx1), _mm256_mul_ps(d1, dx2));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(ddx + column), truncated(_mm256_mul_ps(k, x)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(ddy + column), truncated(_mm256_mul_ps(k, y)));
  };
  steps(red, out->dRdx, out->dRdy);
  steps(green, out->dGdx, out->dGdy);
  steps(blue, out->dBdx, out->dBdy);
}

}  // namespace

void lightBatchAvx2(const FaceListEntry* entries, int count, const VertexTerms* terms,
                    const ChannelColour& diffuse, const ChannelColour& specular, FaceBatch* out) {
  for (int column = 0; column < count; column += 8)
    lightEight(entries + column, count - column, terms, diffuse, specular, column, out);
}

#endif
