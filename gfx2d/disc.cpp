// Disc set-up in floating point, then an integer-only fill with incremental squared distances.
#include "gfx2d/disc.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/truncate_lanes.h"
#include "gfx2d/pixel_ops.h"

// floor and ceil of a float of magnitude below 2^31, as integers: the truncation, moved by one
// where it went the wrong way, without a branch. The far edges add 1 in integers, not in floats;
// the two differ only past 2^24, where no edge reaches a buffer.
static int32_t floorToInt(float v) {
  const int32_t t = int32_t(v);
  return t - int32_t(float(t) > v);
}

static int32_t ceilToInt(float v) {
  const int32_t t = int32_t(v);
  return t + int32_t(float(t) < v);
}

bool planDisc(int32_t width, int32_t height, float cx, float cy, float radius, uint32_t colour,
              DiscRaster* disc) {
  // Written so that NaN fails too. Within these the box's corners, the last step past them
  // included, stay under 2^31 / 4096 square pixels from the centre.
  if (!(std::fabs(radius) <= kMaxDiscRadius && std::fabs(cx) < kMaxDiscCentre &&
        std::fabs(cy) < kMaxDiscCentre)) {
    return false;
  }
  int32_t x0 = floorToInt(cx - radius);
  int32_t x1 = ceilToInt(cx + radius) + 1;
  int32_t y0 = floorToInt(cy - radius);
  int32_t y1 = ceilToInt(cy + radius) + 1;
  if (x1 < 0 || y1 < 0 || x0 >= width || y0 >= height) return false;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width);
  y1 = std::min(y1, height);

  float inner = (radius - 1) * (radius - 1);
  float outer = (radius + 1) * (radius + 1);
  disc->x0 = x0;
  disc->y0 = y0;
  disc->x1 = x1;
  disc->y1 = y1;
  disc->innerFx = int32_t(inner * 4096);
  disc->outerFx = int32_t(outer * 4096);
  // A radius of 0 has no rim at all (inner equals outer); the fade is then never used.
  disc->fade = outer > inner ? int32_t(4096 / (outer - inner)) : 0;
  float ox = x0 - cx;
  float oy = y0 - cy;
  disc->e0 = int32_t((ox * ox + oy * oy) * 4096);
  disc->stepX0 = int32_t((2 * ox + 1) * 4096);
  disc->stepY = int32_t((2 * oy + 1) * 4096);
  disc->colour = colour;
  return true;
}

#if defined(__SSE2__)
namespace {

// floorToInt and ceilToInt in lanes: a true comparison is -1, so it is added for the floor and
// taken away for the ceiling.
__m128i floorLanes(__m128 v) {
  const __m128i t = truncateLanes(v);
  return _mm_add_epi32(t, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), v)));
}

__m128i ceilLanes(__m128 v) {
  const __m128i t = truncateLanes(v);
  return _mm_sub_epi32(t, _mm_castps_si128(_mm_cmplt_ps(_mm_cvtepi32_ps(t), v)));
}

__m128i selectLanes(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// planDisc for the four discs at the pointers, in the plain form's order of operations; lanes it
// refuses get drawn = false and a plan of no meaning.
void planFourDiscs(int32_t width, int32_t height, const float* cx, const float* cy,
                   const float* radius, uint32_t colour, DiscRaster* out, bool* drawn) {
  const __m128 x = _mm_loadu_ps(cx), y = _mm_loadu_ps(cy), r = _mm_loadu_ps(radius);
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128 centreLimit = _mm_set1_ps(kMaxDiscCentre);
  const __m128 fits = _mm_and_ps(
      _mm_cmple_ps(_mm_and_ps(r, magnitude), _mm_set1_ps(kMaxDiscRadius)),
      _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(x, magnitude), centreLimit),
                 _mm_cmplt_ps(_mm_and_ps(y, magnitude), centreLimit)));
  const __m128i one = _mm_set1_epi32(1), zero = _mm_setzero_si128();
  const __m128i w = _mm_set1_epi32(width), h = _mm_set1_epi32(height);
  __m128i x0 = floorLanes(_mm_sub_ps(x, r));
  __m128i x1 = _mm_add_epi32(ceilLanes(_mm_add_ps(x, r)), one);
  __m128i y0 = floorLanes(_mm_sub_ps(y, r));
  __m128i y1 = _mm_add_epi32(ceilLanes(_mm_add_ps(y, r)), one);
  // Refused, as in the plain form, when the box ends before either edge or starts past the far one.
  const __m128i inside = _mm_and_si128(_mm_cmpgt_epi32(w, x0), _mm_cmpgt_epi32(h, y0));
  const __m128i outside =
      _mm_or_si128(_mm_or_si128(_mm_cmplt_epi32(x1, zero), _mm_cmplt_epi32(y1, zero)),
                   _mm_andnot_si128(inside, _mm_set1_epi32(-1)));
  const int shown = _mm_movemask_ps(_mm_andnot_ps(_mm_castsi128_ps(outside), fits));
  x0 = _mm_and_si128(x0, _mm_cmpgt_epi32(x0, zero));
  y0 = _mm_and_si128(y0, _mm_cmpgt_epi32(y0, zero));
  x1 = selectLanes(_mm_cmplt_epi32(x1, w), x1, w);
  y1 = selectLanes(_mm_cmplt_epi32(y1, h), y1, h);

  const __m128 oneF = _mm_set1_ps(1.0f), scale = _mm_set1_ps(4096.0f);
  const __m128 inner = _mm_mul_ps(_mm_sub_ps(r, oneF), _mm_sub_ps(r, oneF));
  const __m128 outer = _mm_mul_ps(_mm_add_ps(r, oneF), _mm_add_ps(r, oneF));
  const __m128i fade = _mm_and_si128(_mm_castps_si128(_mm_cmpgt_ps(outer, inner)),
                                     truncateLanes(_mm_div_ps(scale, _mm_sub_ps(outer, inner))));
  const __m128 ox = _mm_sub_ps(_mm_cvtepi32_ps(x0), x);
  const __m128 oy = _mm_sub_ps(_mm_cvtepi32_ps(y0), y);
  const __m128 two = _mm_set1_ps(2.0f);
  alignas(16) int32_t lanes[10][4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), x0);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), y0);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), x1);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[3]), y1);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[4]), truncateLanes(_mm_mul_ps(inner, scale)));
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[5]), truncateLanes(_mm_mul_ps(outer, scale)));
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[6]), fade);
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[7]),
                  truncateLanes(_mm_mul_ps(
                      _mm_add_ps(_mm_mul_ps(ox, ox), _mm_mul_ps(oy, oy)), scale)));
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[8]),
                  truncateLanes(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(two, ox), oneF), scale)));
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes[9]),
                  truncateLanes(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(two, oy), oneF), scale)));
  for (int k = 0; k < 4; ++k) {
    drawn[k] = (shown >> k) & 1;
    DiscRaster& d = out[k];
    d.x0 = lanes[0][k];
    d.y0 = lanes[1][k];
    d.x1 = lanes[2][k];
    d.y1 = lanes[3][k];
    d.innerFx = lanes[4][k];
    d.outerFx = lanes[5][k];
    d.fade = lanes[6][k];
    d.e0 = lanes[7][k];
    d.stepX0 = lanes[8][k];
    d.stepY = lanes[9][k];
    d.colour = colour;
  }
}

}  // namespace
#endif

void planDiscsScalar(int32_t width, int32_t height, const float* cx, const float* cy,
                     const float* radius, int32_t n, uint32_t colour, DiscRaster* out,
                     bool* drawn) {
  for (int32_t i = 0; i < n; ++i)
    drawn[i] = planDisc(width, height, cx[i], cy[i], radius[i], colour, &out[i]);
}

#if defined(__SSE2__)
void planDiscsSse2(int32_t width, int32_t height, const float* cx, const float* cy,
                   const float* radius, int32_t n, uint32_t colour, DiscRaster* out,
                   bool* drawn) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4)
    planFourDiscs(width, height, cx + i, cy + i, radius + i, colour, out + i, drawn + i);
  planDiscsScalar(width, height, cx + i, cy + i, radius + i, n - i, colour, out + i, drawn + i);
}
#endif

void planDiscs(int32_t width, int32_t height, const float* cx, const float* cy,
               const float* radius, int32_t n, uint32_t colour, DiscRaster* out, bool* drawn,
               bool plain) {
  (plain ? planDiscsScalar : pixelKernels().planDiscs)(width, height, cx, cy, radius, n, colour,
                                                       out, drawn);
}

void discFillScalar(uint32_t* pixels, int32_t pitch, const DiscRaster& disc) {
  int32_t stride = pitch / 4;
  int32_t rowStart = disc.e0;
  int32_t stepY = disc.stepY;
  for (int32_t y = disc.y0; y < disc.y1; ++y) {
    uint32_t* row = pixels + int64_t(y) * stride;
    int32_t e = rowStart;
    int32_t stepX = disc.stepX0;
    for (int32_t x = disc.x0; x < disc.x1; ++x) {
      if (e < disc.innerFx) {
        row[x] = disc.colour;
      } else if (e < disc.outerFx) {
        int32_t k = ((e - disc.innerFx) * disc.fade) >> 16;
        row[x] = pixel::rimBlend(row[x], disc.colour, k);
      }
      e += stepX;
      stepX += 8192;
    }
    rowStart += stepY;
    stepY += 8192;
  }
}

void drawDisc(uint32_t* pixels, int32_t pitch, int32_t width, int32_t height, float cx, float cy,
              float radius, uint32_t colour) {
  DiscRaster disc;
  if (planDisc(width, height, cx, cy, radius, colour, &disc))
    pixelKernels().discFill(pixels, pitch, disc);
}
