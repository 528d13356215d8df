// Light at a face's corners, the three corners in three SSE2 lanes in the fast form: every step is
// one correctly rounded operation in each lane, in the plain form's order, so the lanes give its
// bits.
#include "engine3d/corner_light.h"

#include <cmath>

#include "base/colour.h"
#include "engine3d/kernels.h"
#include "base/portable_math.h"
#include "base/truncate_lanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Turns the light and eye directions held for a face's three vertices into corner colours, as
// floats and in 16.16. Both forms run one chain per corner: a diffuse factor, the reflected light
// direction, a specular factor raised to the 20th power, then the clamp and the conversion.
// lightCorners passes its arguments to whichever form the kernel table supplies. No state is kept
// between calls, but a change to the arithmetic of one form has to be made in the other too, or
// their bits part.
ChannelColour channels(uint32_t colour) {
  return {float((colour >> 16) & 0xFF), float((colour >> 8) & 0xFF), float(colour & 0xFF)};
}

namespace {

float clampChannel(float c) {
  if (c > 250) return 250.0f;
  // Comparisons with NaN are false, so the negated test catches it where c < 5 would let it
  // through.
  if (!(c >= 5)) return 5.0f;  // below 5, or not a number
  return c;
}

}  // namespace

void lightCornersScalar(const VertexTerms* const corners[3], const Vec3& n,
                        const ChannelColour& diffuse, const ChannelColour& specular,
                        LitCorners* out) {
  for (int i = 0; i < 3; ++i) {
    const Vec3& L = corners[i]->fromLight;
    // L runs from the light to the corner, so a lit face has a negative dot product: L = (0.6, 0,
    // 0.8) with n = (0, 0, -1) gives d = 0.8.
    float d = -vec3Dot(L, n);
    if (d < 0) d = 0;
    // The mirror direction L - 2(L.n)n, with a plus because d is already negated. The same numbers
    // give (0.6, 0, 0.8 - 1.6) = (0.6, 0, -0.8). Where d was raised to 0, R is just L normalised.
    Vec3 R = vec3Normalised({L.x + 2 * d * n.x, L.y + 2 * d * n.y, L.z + 2 * d * n.z});
    float s = -vec3Dot(R, corners[i]->fromEye);
    // Twenty is an even power, so a negative s left in place would come out as a positive
    // highlight.
    if (s < 0) s = 0;
    float S = portablePow20(s);
    out->r[i] = clampChannel(S * specular.r + d * diffuse.r);
    out->g[i] = clampChannel(S * specular.g + d * diffuse.g);
    out->b[i] = clampChannel(S * specular.b + d * diffuse.b);
    // After the clamp the product lies between 327680 and 16384000, well inside int32.
    out->fixedR[i] = truncToInt32(out->r[i] * 65536);
    out->fixedG[i] = truncToInt32(out->g[i] * 65536);
    out->fixedB[i] = truncToInt32(out->b[i] * 65536);
  }
}

#if defined(__SSE2__)
namespace {

// (a.x b.x + a.y b.y) + a.z b.z in each lane.
inline __m128 dot(__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz) {
  // The grouping matters, since float addition is not associative and another order can change the
  // last bit.
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by)), _mm_mul_ps(az, bz));
}

// 0 where the lane is below 0, the lane itself otherwise (NaN and -0 stay).
inline __m128 zeroBelowZero(__m128 v) {
  // _mm_max_ps(v, 0) would turn NaN into 0, which the scalar test does not.
  return _mm_andnot_ps(_mm_cmplt_ps(v, _mm_setzero_ps()), v);
}

// clampChannel in each lane.
inline __m128 clampLanes(__m128 c) {
  const __m128 top = _mm_set1_ps(250.0f), bottom = _mm_set1_ps(5.0f);
  const __m128 above = _mm_cmpgt_ps(c, top), inRange = _mm_cmpge_ps(c, bottom);
  // Masks stand in for a blend, which SSE2 lacks. A NaN lane fails both compares, so it passes
  // through upper and is then replaced by bottom.
  const __m128 upper = _mm_or_ps(_mm_and_ps(above, top), _mm_andnot_ps(above, c));
  return _mm_or_ps(_mm_and_ps(inRange, upper), _mm_andnot_ps(inRange, bottom));
}

}  // namespace

void lightCornersSse2(const VertexTerms* const corners[3], const Vec3& n,
                      const ChannelColour& diffuse, const ChannelColour& specular,
                      LitCorners* out) {
  const VertexTerms &a = *corners[0], &b = *corners[1], &c = *corners[2];
  // Lane 3 repeats corner 2 and is dropped.
  const __m128 Lx = _mm_setr_ps(a.fromLight.x, b.fromLight.x, c.fromLight.x, c.fromLight.x);
  const __m128 Ly = _mm_setr_ps(a.fromLight.y, b.fromLight.y, c.fromLight.y, c.fromLight.y);
  const __m128 Lz = _mm_setr_ps(a.fromLight.z, b.fromLight.z, c.fromLight.z, c.fromLight.z);
  const __m128 Vx = _mm_setr_ps(a.fromEye.x, b.fromEye.x, c.fromEye.x, c.fromEye.x);
  const __m128 Vy = _mm_setr_ps(a.fromEye.y, b.fromEye.y, c.fromEye.y, c.fromEye.y);
  const __m128 Vz = _mm_setr_ps(a.fromEye.z, b.fromEye.z, c.fromEye.z, c.fromEye.z);
  const __m128 nx = _mm_set1_ps(n.x), ny = _mm_set1_ps(n.y), nz = _mm_set1_ps(n.z);
  const __m128 signBit = _mm_set1_ps(-0.0f);

  // Flipping the sign bit matches unary minus even for zero; 0 - x would give +0 where -x gives
  // -0.
  const __m128 d = zeroBelowZero(_mm_xor_ps(dot(Lx, Ly, Lz, nx, ny, nz), signBit));
  const __m128 twoD = _mm_mul_ps(_mm_set1_ps(2.0f), d);
  __m128 Rx = _mm_add_ps(Lx, _mm_mul_ps(twoD, nx));
  __m128 Ry = _mm_add_ps(Ly, _mm_mul_ps(twoD, ny));
  __m128 Rz = _mm_add_ps(Lz, _mm_mul_ps(twoD, nz));
  // A full square root and division, because the _mm_rsqrt_ps estimate could not match the scalar
  // bits.
  const __m128 inverse = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(dot(Rx, Ry, Rz, Rx, Ry, Rz)));
  Rx = _mm_mul_ps(Rx, inverse);
  Ry = _mm_mul_ps(Ry, inverse);
  Rz = _mm_mul_ps(Rz, inverse);
  const __m128 s = zeroBelowZero(_mm_xor_ps(dot(Rx, Ry, Rz, Vx, Vy, Vz), signBit));
  const __m128 S = portablePow20Lanes(s);

  auto channel = [&](float spec, float diff) {
    return clampLanes(
        _mm_add_ps(_mm_mul_ps(S, _mm_set1_ps(spec)), _mm_mul_ps(d, _mm_set1_ps(diff))));
  };
  const __m128 r = channel(specular.r, diffuse.r);
  const __m128 g = channel(specular.g, diffuse.g);
  const __m128 bl = channel(specular.b, diffuse.b);
  const __m128 fixedOne = _mm_set1_ps(65536.0f);
  // Stores write four lanes but LitCorners has three per channel, so results land here first; the
  // aligned stores need the alignas.
  alignas(16) float f[3][4];
  alignas(16) int32_t x[3][4];
  _mm_store_ps(f[0], r);
  _mm_store_ps(f[1], g);
  _mm_store_ps(f[2], bl);
  // The conversion gives INT32_MIN for NaN and out-of-range values, as truncToInt32 does.
  _mm_store_si128(reinterpret_cast<__m128i*>(x[0]), truncateLanes(_mm_mul_ps(r, fixedOne)));
  _mm_store_si128(reinterpret_cast<__m128i*>(x[1]), truncateLanes(_mm_mul_ps(g, fixedOne)));
  _mm_store_si128(reinterpret_cast<__m128i*>(x[2]), truncateLanes(_mm_mul_ps(bl, fixedOne)));
  for (int i = 0; i < 3; ++i) {
    out->r[i] = f[0][i];
    out->g[i] = f[1][i];
    out->b[i] = f[2][i];
    out->fixedR[i] = x[0][i];
    out->fixedG[i] = x[1][i];
    out->fixedB[i] = x[2][i];
  }
}
#endif

void lightCorners(const VertexTerms* const corners[3], const Vec3& n, const ChannelColour& diffuse,
                  const ChannelColour& specular, LitCorners* out) {
  renderKernels().lightCorners(corners, n, diffuse, specular, out);
}
