// Per-vertex terms of the renderer, four vertices at a time in the SSE2 form: square roots,
// quotients and products are exact in every lane, so the lanes give the plain form's bits.
#include "engine3d/vertex_terms.h"

#include <cmath>

#include "base/colour.h"
#include "base/truncate_lanes.h"
#include "engine3d/kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Tests are in view space, and a point exactly on a side plane (x == z) or at z == 1 counts as
// inside. The right test alone is written the other way round, so a NaN x leaves kOutRight clear
// but sets kOutLeft. For example, (3, 0, 2) gives only kOutRight, since 3 > 2.
uint32_t outsidePlanes(const Vec3& p) {
  return (p.z >= 1 ? 0 : kOutNear) | (!(p.x > p.z) ? 0 : kOutRight) |
         (-p.x <= p.z ? 0 : kOutLeft) | (p.y <= p.z ? 0 : kOutTop) |
         (-p.y <= p.z ? 0 : kOutBottom);
}

// The plain form of one vertex, also used for the SSE2 form's leftovers. Every term is computed
// even for a vertex outside the planes.
VertexTerms termsOf(const Vec3& p, const VertexTermsSetup& setup) {
  VertexTerms t;
  t.fromLight = vec3Normalised(vec3Sub(p, setup.lightPosition));
  t.fromEye = vec3Normalised(p);
  // One reciprocal serves both coordinates, and the SSE2 form does the same; dividing x and y by z
  // directly could round differently and break the match.
  float inverseZ = 1 / p.z;
  t.screen = {p.x * inverseZ * setup.scaleX + setup.centreX,
              setup.centreY - p.y * inverseZ * setup.scaleY};
  // With x = 1, z = 2, scaleX = 100 and centreX = 160, screen.x is 210 and fixedX is 210 * 65536 =
  // 13762560.
  t.fixedX = truncToInt32(t.screen.x * 65536);
  t.fixedY = truncToInt32(t.screen.y * 65536);
  t.outside = outsidePlanes(p);
  return t;
}

}  // namespace

void vertexTermsScalar(const Vec3* view, int32_t count, const VertexTermsSetup& setup,
                       VertexTerms* out) {
  for (int32_t i = 0; i < count; ++i) out[i] = termsOf(view[i], setup);
}

#if defined(__SSE2__)
namespace {

// Lane k of x, y and z together holds the vector of vertex k in the group of four.
struct Lanes {
  __m128 x, y, z;
};

// (x, y, z) times 1 / sqrt(x x + y y + z z), summed in that order.
Lanes normalisedLanes(__m128 x, __m128 y, __m128 z) {
  __m128 length =
      _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
  // A zero vector makes r infinite and each component 0 * infinity, which is NaN.
  __m128 r = _mm_div_ps(_mm_set1_ps(1.0f), length);
  return {_mm_mul_ps(x, r), _mm_mul_ps(y, r), _mm_mul_ps(z, r)};
}

// The bit where the mask is set.
inline __m128i bitWhere(__m128 mask, uint32_t bit) {
  // A comparison mask is all ones or all zeros per lane, so the AND leaves either the whole bit or
  // 0.
  return _mm_and_si128(_mm_castps_si128(mask), _mm_set1_epi32(int32_t(bit)));
}

}  // namespace

void vertexTermsSse2(const Vec3* view, int32_t count, const VertexTermsSetup& setup,
                     VertexTerms* out) {
  const __m128 lightX = _mm_set1_ps(setup.lightPosition.x);
  const __m128 lightY = _mm_set1_ps(setup.lightPosition.y);
  const __m128 lightZ = _mm_set1_ps(setup.lightPosition.z);
  const __m128 scaleX = _mm_set1_ps(setup.scaleX), scaleY = _mm_set1_ps(setup.scaleY);
  const __m128 centreX = _mm_set1_ps(setup.centreX), centreY = _mm_set1_ps(setup.centreY);
  const __m128 one = _mm_set1_ps(1.0f), fixedOne = _mm_set1_ps(65536.0f);
  // Only the sign bit is set in -0.0f, so an XOR with it negates a lane.
  const __m128 signBit = _mm_set1_ps(-0.0f);
  int32_t i = 0;
  // Only whole groups of four run here: with count 10 this covers vertices 0 to 7.
  for (; i + 4 <= count; i += 4) {
    const Vec3* p = view + i;
    const __m128 x = _mm_setr_ps(p[0].x, p[1].x, p[2].x, p[3].x);
    const __m128 y = _mm_setr_ps(p[0].y, p[1].y, p[2].y, p[3].y);
    const __m128 z = _mm_setr_ps(p[0].z, p[1].z, p[2].z, p[3].z);
    const Lanes light =
        normalisedLanes(_mm_sub_ps(x, lightX), _mm_sub_ps(y, lightY), _mm_sub_ps(z, lightZ));
    const Lanes eye = normalisedLanes(x, y, z);
    const __m128 inverseZ = _mm_div_ps(one, z);
    // Multiplied in the order termsOf uses, inverseZ before the scale; regrouping could change the
    // last bit.
    const __m128 screenX = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(x, inverseZ), scaleX), centreX);
    const __m128 screenY = _mm_sub_ps(centreY, _mm_mul_ps(_mm_mul_ps(y, inverseZ), scaleY));
    // The conversion gives INT32_MIN for NaN and out-of-range values, as truncToInt32 does.
    const __m128i fixedX = truncateLanes(_mm_mul_ps(screenX, fixedOne));
    const __m128i fixedY = truncateLanes(_mm_mul_ps(screenY, fixedOne));
    // The clipper's inside tests, negated; a comparison with NaN is false, as in the plain form.
    const __m128 minusX = _mm_xor_ps(x, signBit), minusY = _mm_xor_ps(y, signBit);
    // The and-not sets the bit where the inside test fails, NaN included.
    __m128i outside = _mm_andnot_si128(_mm_castps_si128(_mm_cmpge_ps(z, one)),
                                       _mm_set1_epi32(int32_t(kOutNear)));
    // Compared directly rather than negated, so NaN leaves this bit clear, as in outsidePlanes.
    outside = _mm_or_si128(outside, bitWhere(_mm_cmpgt_ps(x, z), kOutRight));
    outside = _mm_or_si128(outside, _mm_andnot_si128(_mm_castps_si128(_mm_cmple_ps(minusX, z)),
                                                     _mm_set1_epi32(int32_t(kOutLeft))));
    outside = _mm_or_si128(outside, _mm_andnot_si128(_mm_castps_si128(_mm_cmple_ps(y, z)),
                                                     _mm_set1_epi32(int32_t(kOutTop))));
    outside = _mm_or_si128(outside, _mm_andnot_si128(_mm_castps_si128(_mm_cmple_ps(minusY, z)),
                                                     _mm_set1_epi32(int32_t(kOutBottom))));

    // The aligned stores below need 16-byte alignment. Each row holds one term for four vertices.
    alignas(16) float f[8][4];
    alignas(16) int32_t n[3][4];
    _mm_store_ps(f[0], light.x);
    _mm_store_ps(f[1], light.y);
    _mm_store_ps(f[2], light.z);
    _mm_store_ps(f[3], eye.x);
    _mm_store_ps(f[4], eye.y);
    _mm_store_ps(f[5], eye.z);
    _mm_store_ps(f[6], screenX);
    _mm_store_ps(f[7], screenY);
    _mm_store_si128(reinterpret_cast<__m128i*>(n[0]), fixedX);
    _mm_store_si128(reinterpret_cast<__m128i*>(n[1]), fixedY);
    _mm_store_si128(reinterpret_cast<__m128i*>(n[2]), outside);
    // Column k of the rows belongs to vertex i + k.
    for (int k = 0; k < 4; ++k) {
      VertexTerms& t = out[i + k];
      t.fromLight = {f[0][k], f[1][k], f[2][k]};
      t.fromEye = {f[3][k], f[4][k], f[5][k]};
      t.screen = {f[6][k], f[7][k]};
      t.fixedX = n[0][k];
      t.fixedY = n[1][k];
      t.outside = uint32_t(n[2][k]);
    }
  }
  // Takes the last count % 4 vertices, or all of them when count is below four.
  for (; i < count; ++i) out[i] = termsOf(view[i], setup);
}
#endif

// The table picks the form; as the forms agree bit for bit, the choice affects only speed.
void vertexTerms(const Vec3* view, int32_t count, const VertexTermsSetup& setup, VertexTerms* out) {
  renderKernels().vertexTerms(view, count, setup, out);
}
