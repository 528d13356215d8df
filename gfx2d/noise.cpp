// Lattice noise helpers, the row-noise pass that uses them, and its scalar row kernel.
#include "gfx2d/noise.h"

#include <algorithm>
#include <cmath>

#include "gfx2d/kernels.h"
#include "gfx2d/pixel_ops.h"
#include "base/portable_math.h"

static uint32_t noiseCounter = 0;

// M_PI's value; <cmath> does not define M_PI in strict C++17 on every C library (mingw's).
constexpr double kPi = 3.14159265358979323846;

float clamp01(float x) {
  if (x < 0) return 0;
  if (x > 1) return 1;
  return x;
}

double noiseHash(int32_t n) {
  // Wrapping 32-bit arithmetic throughout, hence unsigned.
  uint32_t m = uint32_t(n) ^ (uint32_t(n) << 13);
  uint32_t r = (m * (m * m * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
  return 1.0 - r * (1.0 / 1073741824.0);
}

double noiseNext() { return noiseHash(int32_t(noiseCounter++)); }

void noiseReset() { noiseCounter = 0; }

namespace {

// The cosine's argument for x in the cell from a = trunc(x), and the blend of the cell's two
// lattice values by that cosine: smoothNoise in two halves, so that the cosines can be taken in
// lanes between them.
inline double cellPhase(float x, int32_t a) { return (x - a) * kPi; }

inline float cellBlend(int32_t a, double cosine) {
  float t = float(0.5 - 0.5 * cosine);
  return float(noiseHash(a) * (1 - t) + float(noiseHash(a + 1) * t));
}

// Rows whose noise is worked out before any of their pixels, so that the maths of one row need not
// wait for the row kernel of the row before.
constexpr int32_t kNoiseBatchRows = 32;

}  // namespace

float smoothNoise(float x) {
  int32_t a = int32_t(x);
  return cellBlend(a, portableCos(cellPhase(x, a)));
}

#if defined(__SSE2__)
void smoothNoise4(const float x[4], float out[4]) {
  int32_t a[4];
  alignas(16) double phase[4], cosine[4];
  for (int i = 0; i < 4; ++i) {
    a[i] = int32_t(x[i]);
    phase[i] = cellPhase(x[i], a[i]);
  }
  _mm_store_pd(cosine, portableCosLanes(_mm_load_pd(phase)));
  _mm_store_pd(cosine + 2, portableCosLanes(_mm_load_pd(phase + 2)));
  for (int i = 0; i < 4; ++i) out[i] = cellBlend(a[i], cosine[i]);
}

void smoothNoiseSse2(const float* x, float* out, int32_t count) {
  for (int32_t i = 0; i < count; i += 4) smoothNoise4(x + i, out + i);
}
#endif

void smoothNoiseScalar(const float* x, float* out, int32_t count) {
  for (int32_t i = 0; i < count; ++i) out[i] = smoothNoise(x[i]);
}

void noiseRowScalar(uint32_t* row, int32_t w, int32_t mul, int32_t add) {
  for (int32_t i = 0; i < w; ++i) row[i] = pixel::scaleAdd(row[i], mul, add);
}

void rowNoisePass(Image* image, float phase, int32_t x, int32_t y, int32_t w, int32_t rows,
                  float strength) {
  rowNoisePass(pixelKernels(), image, phase, x, y, w, rows, strength);
}

void rowNoisePass(const PixelKernels& kernels, Image* image, float phase, int32_t x, int32_t y,
                  int32_t w, int32_t rows, float strength) {
  // Out-of-range strengths would take mul and add outside what the row kernel's 16-bit words hold.
  strength = clamp01(strength);
  int32_t left = std::max(x, 0);
  int32_t right = std::min(x + w, image->width);
  if (right <= left) return;
  // Rows i of the rectangle that lie inside the image.
  const int32_t begin = int32_t(std::max<int64_t>(0, -int64_t(y)));
  const int32_t end = int32_t(std::min<int64_t>(rows, int64_t(image->height) - y));
  for (int32_t batch = begin; batch < end; batch += kNoiseBatchRows) {
    const int32_t count = std::min(kNoiseBatchRows, end - batch);
    float at[kNoiseBatchRows][4], z[kNoiseBatchRows][4];
    for (int32_t n = 0; n < count; ++n) {
      double u = (batch + n) * 0.3;
      at[n][0] = float(u + float(phase * 10));
      at[n][1] = float(100000 - phase * 10.1 + u);
      at[n][2] = float(phase * 10.2 + u + 44320);
      at[n][3] = float(150000 - phase * 10.3 + u);
    }
    kernels.smoothNoise(at[0], z[0], 4 * count);
    for (int32_t n = 0; n < count; ++n) {
      const float z1 = z[n][0], z2 = z[n][1], z3 = z[n][2], z4 = z[n][3];
      int32_t a = (int32_t(z1 * 63 + 127) * int32_t(z2 * 63 + 127)) >> 8;
      int32_t add = int32_t(((a * a) >> 8) * strength);
      int32_t b = (int32_t(z3 * 63 + 190) * int32_t(z4 * 63 + 190)) >> 8;
      int32_t mul = int32_t(255 - ((b * b) >> 8) * strength);
      kernels.noiseRow(image->pixels + int64_t(y + batch + n) * image->width + left, right - left,
                       mul, add);
    }
  }
}
