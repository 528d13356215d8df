// The back-face cull eight faces at a time, a face in each AVX2 lane: every step is one correctly
// rounded operation in each lane, in the plain form's order, so the lanes give its bits.
//
// This file is compiled for AVX2 and is only reached after a processor check. The only shared
// inline code it includes is lanes_avx2.h's, shared with other AVX2 files alone.
#include "engine3d/face_cull.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>

#include "engine3d/lanes_avx2.h"

namespace {

// The x, y and z of eight points, lane j from points[j]. Each point is read through a mask of its
// three floats, so nothing past the last one is touched.
struct Lanes3 {
  __m256 x, y, z;
};

Lanes3 lanes3(const Vec3* const points[8]) {
  const __m128i three = _mm_setr_epi32(-1, -1, -1, 0);
  __m256 row[4];
  for (int j = 0; j < 4; ++j)
    row[j] = _mm256_insertf128_ps(
        _mm256_castps128_ps256(_mm_maskload_ps(&points[j]->x, three)),
        _mm_maskload_ps(&points[j + 4]->x, three), 1);
  const Lanes4 turned = turnHalves(row);
  return {turned.v[0], turned.v[1], turned.v[2]};
}

__m256 add(__m256 a, __m256 b) { return _mm256_add_ps(a, b); }
__m256 mul(__m256 a, __m256 b) { return _mm256_mul_ps(a, b); }

}  // namespace

int32_t cullFacesAvx2(const Mesh& mesh, const Vec3* view, const CullView& cull,
                      FaceListEntry* out) {
  __m256 m[12];
  for (int i = 0; i < 12; ++i) m[i] = _mm256_set1_ps(cull.normalToView.m[i]);
  const __m256 third = _mm256_set1_ps(0.33333f), one = _mm256_set1_ps(1.0f);
  const __m256 scaleX = _mm256_set1_ps(cull.cullScaleX), scaleY = _mm256_set1_ps(cull.cullScaleY);
  int32_t visible = 0;
  for (int32_t first = 0; first < mesh.faceCount; first += 8) {
    // Lanes past the last face repeat it and are dropped.
    const int32_t lanes = mesh.faceCount - first < 8 ? mesh.faceCount - first : 8;
    const Vec3 *a[8], *b[8], *c[8], *normals[8];
    for (int j = 0; j < 8; ++j) {
      const int32_t face = first + (j < lanes ? j : lanes - 1);
      const MeshFace& f = mesh.faces[face];
      a[j] = &view[f.a];
      b[j] = &view[f.b];
      c[j] = &view[f.c];
      normals[j] = &mesh.faceNormals[face];
    }
    const Lanes3 A = lanes3(a), B = lanes3(b), C = lanes3(c), N = lanes3(normals);
    const __m256 cx = mul(add(add(A.x, B.x), C.x), third);
    const __m256 cy = mul(add(add(A.y, B.y), C.y), third);
    const __m256 cz = mul(add(add(A.z, B.z), C.z), third);
    const __m256 tx = add(add(add(mul(m[0], N.x), mul(m[3], N.y)), mul(m[6], N.z)), m[9]);
    const __m256 ty = add(add(add(mul(m[1], N.x), mul(m[4], N.y)), mul(m[7], N.z)), m[10]);
    const __m256 tz = add(add(add(mul(m[2], N.x), mul(m[5], N.y)), mul(m[8], N.z)), m[11]);
    const __m256 inverse =
        _mm256_div_ps(one, _mm256_sqrt_ps(add(add(mul(tx, tx), mul(ty, ty)), mul(tz, tz))));
    const __m256 nx = mul(tx, inverse), ny = mul(ty, inverse), nz = mul(tz, inverse);
    const __m256 facing =
        add(add(mul(mul(cx, scaleX), nx), mul(mul(cy, scaleY), ny)), mul(cz, nz));
    // Not at or above 0: below it, or not a number.
    const int keep = _mm256_movemask_ps(_mm256_cmp_ps(facing, _mm256_setzero_ps(), _CMP_NGE_UQ));
    float key[8], x[8], y[8], z[8];
    _mm256_storeu_ps(key, _mm256_div_ps(one, cz));
    _mm256_storeu_ps(x, nx);
    _mm256_storeu_ps(y, ny);
    _mm256_storeu_ps(z, nz);
    for (int j = 0; j < lanes; ++j) {
      out[visible] = {key[j], &mesh.faces[first + j], {x[j], y[j], z[j]}};
      visible += (keep >> j) & 1;
    }
  }
  return visible;
}

#endif
