// Disc set-up in floating point, then an integer-only fill with incremental squared distances.
#include "gfx2d/disc.h"

#include <algorithm>
#include <cmath>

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

void drawDisc(const PixelKernels& kernels, uint32_t* pixels, int32_t pitch, int32_t width,
              int32_t height, float cx, float cy, float radius, uint32_t colour) {
  DiscRaster disc;
  if (planDisc(width, height, cx, cy, radius, colour, &disc)) kernels.discFill(pixels, pitch, disc);
}

void drawDisc(uint32_t* pixels, int32_t pitch, int32_t width, int32_t height, float cx, float cy,
              float radius, uint32_t colour) {
  drawDisc(pixelKernels(), pixels, pitch, width, height, cx, cy, radius, colour);
}
