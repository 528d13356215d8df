// The radial light-streak blur: parameters, the scalar reference kernel, and the pass itself.
#include "scenes/streak_blur.h"

#include <algorithm>

#include "scenes/kernels.h"
#include "scenes/streak_blur_pixel.h"

StreakParams makeStreakParams(int32_t width, int32_t height, float cx, float cy, float keep,
                              float scale) {
  // The negated comparisons also send a NaN to 0, so no conversion below is undefined.
  if (!(cx > 0.0f)) cx = 0.0f;
  if (!(cy > 0.0f)) cy = 0.0f;
  cx = std::min(cx, float(width));
  cy = std::min(cy, float(height));
  if (!(keep > 0.0f)) keep = 0.0f;
  if (!(scale > 0.0f)) scale = 0.0f;
  // keep 1.0 would need a Q15 weight of 32768; a step beyond 1.0 would sample outside the picture.
  int32_t k = std::min(int32_t(std::min(keep, 1.0f) * 65536.0f), 65535);
  StreakParams params;
  params.ix = int32_t(cx);
  params.iy = int32_t(cy);
  params.keepWeight = k >> 1;
  params.dropWeight = (65535 - k) >> 1;
  params.step = int32_t(std::min(scale, 1.0f) * 65536.0f);
  return params;
}

// One quadrant: (x0, y0) is its pixel nearest the centre, (dx, dy) its outward directions. The
// sample positions are 16.16 and stepped by the scale per pixel and per row. A neighbour that would
// fall one past the picture's last column or row only ever gets a zero weight (the sample then sits
// exactly on the last one), so it is read from the edge instead of from outside.
static void streakQuadrant(uint32_t* pixels, int32_t pitch, int32_t width, int32_t height,
                           int32_t x0, int32_t y0, int32_t dx, int32_t dy, int32_t columns,
                           int32_t rows, const StreakParams& p) {
  auto row = [&](int32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + int64_t(y) * pitch);
  };
  int32_t sy = y0 * 65536;  // y0 is -1 for an empty upper half
  for (int32_t m = 0; m < rows; ++m, sy += dy * p.step) {
    uint32_t* dst = row(y0 + dy * m);
    const uint32_t* top = row(sy >> 16);
    const uint32_t* bottom = row(std::min((sy >> 16) + 1, height - 1));
    int32_t wy = (sy & 0xFFFF) >> 1;
    int32_t sx = x0 * 65536;
    for (int32_t k = 0; k < columns; ++k, sx += dx * p.step) {
      int32_t fx = sx >> 16;
      int32_t fx1 = std::min(fx + 1, width - 1);
      int32_t x = x0 + dx * k;
      dst[x] = streakPixel(dst[x], top[fx], top[fx1], bottom[fx], bottom[fx1], (sx & 0xFFFF) >> 1,
                           wy, p.keepWeight, p.dropWeight);
    }
  }
}

void streakBlurScalar(uint32_t* pixels, int32_t pitch, int32_t width, int32_t height,
                      const StreakParams& p) {
  int32_t ix = p.ix, iy = p.iy;
  streakQuadrant(pixels, pitch, width, height, ix - 1, iy - 1, -1, -1, ix, iy, p);
  streakQuadrant(pixels, pitch, width, height, ix, iy - 1, +1, -1, width - ix, iy, p);
  streakQuadrant(pixels, pitch, width, height, ix - 1, iy, -1, +1, ix, height - iy, p);
  streakQuadrant(pixels, pitch, width, height, ix, iy, +1, +1, width - ix, height - iy, p);
}

void radialStreakBlur(Image* image, float cx, float cy, float keep, float scale) {
  if (image->pixels == nullptr || image->width <= 0 || image->height <= 0) return;
  StreakParams params = makeStreakParams(image->width, image->height, cx, cy, keep, scale);
  sceneKernels().streakBlur(image->pixels, image->pitch, image->width, image->height, params);
}
