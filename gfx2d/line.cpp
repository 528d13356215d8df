// Line clipping and set-up in floating point, then the pair walk in 17.15 fixed point.
#include "gfx2d/line.h"

#include <cmath>
#include <utility>

#include "gfx2d/pixel_ops.h"

// The walk carries coordinates in 17.15 fixed point.
static bool fitsFixed(float v) { return std::fabs(v) < 65536.0f; }

static bool outside(const ClipRect& clip, float x0, float y0, float x1, float y1) {
  return y1 < clip.top || y0 > clip.bottom || (x0 > clip.right && x1 > clip.right) ||
         (x0 < clip.left && x1 < clip.left);
}

bool planLine(const ClipRect& clip, float x0, float y0, float x1, float y1, uint32_t colour,
              LineWalk* walk) {
  if (y1 < y0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  if (outside(clip, x0, y0, x1, y1)) return false;

  // The slope of the whole line; each cut moves one end along it. The order of the cuts matters
  // for lines crossing a corner, and the tests above rule out every division by zero.
  float dx = x1 - x0;
  float dy = y1 - y0;
  if (x0 < clip.left) { y0 += (clip.left - x0) * dy / dx; x0 = clip.left; }
  if (x1 < clip.left) { y1 += (clip.left - x1) * dy / dx; x1 = clip.left; }
  if (y0 < clip.top) { x0 += (clip.top - y0) * dx / dy; y0 = clip.top; }
  if (x0 > clip.right) { y0 -= (x0 - clip.right) * dy / dx; x0 = clip.right; }
  if (x1 > clip.right) { y1 -= (x1 - clip.right) * dy / dx; x1 = clip.right; }
  if (y1 > clip.bottom) { x1 -= (y1 - clip.bottom) * dx / dy; y1 = clip.bottom; }
  if (outside(clip, x0, y0, x1, y1)) return false;
  // A clipped line lies in the clip rectangle. One that does not, because an end point was not a
  // finite number or lay so far out that the cuts lost all precision, is refused: converting it
  // to integers would be undefined.
  if (!(fitsFixed(x0) && fitsFixed(y0) && fitsFixed(x1) && fitsFixed(y1))) return false;

  dx = x1 - x0;
  dy = y1 - y0;
  // Both directions in one set of selects: a line's direction is no guide to the next one's. The
  // far end's column is not drawn; both end rows are, so a mostly vertical line of zero length is
  // one pair (and has no slope at all).
  const bool horizontal = std::fabs(dx) > std::fabs(dy);
  const float along = horizontal ? std::fabs(dx) : std::fabs(dy);
  const float across = horizontal ? dy : dx;
  walk->colour = colour;
  walk->horizontal = horizontal;
  walk->count = int32_t(along + 0.5) + (horizontal ? 0 : 1);
  walk->major = int32_t(horizontal ? x0 : y0);
  walk->majorStep = horizontal && dx < 0 ? -1 : 1;
  walk->minor = int32_t((horizontal ? y0 : x0) * 32768);
  walk->minorStep = along != 0 ? int32_t(across * 32768 / along) : 0;
  return true;
}

void lineWalkScalar(uint32_t* pixels, int32_t pitch, const LineWalk& walk) {
  int32_t stride = pitch / 4;
  int32_t partner = walk.horizontal ? stride : 1;
  int32_t major = walk.major;
  int32_t minor = walk.minor;
  for (int32_t j = 0; j < walk.count; ++j) {
    int32_t column = walk.horizontal ? major : minor >> 15;
    int32_t row = walk.horizontal ? minor >> 15 : major;
    uint32_t* p = pixels + int64_t(row) * stride + column;
    pixel::blendPair(p, p + partner, walk.colour, minor & 0x7FFF);
    major += walk.majorStep;
    minor += walk.minorStep;
  }
}

void drawLine(const PixelKernels& kernels, Image* image, float x0, float y0, float x1, float y1,
              uint32_t colour) {
  LineWalk walk;
  if (planLine(image->clip, x0, y0, x1, y1, colour, &walk))
    kernels.lineWalk(image->pixels, image->pitch, walk);
}

void drawLine(Image* image, float x0, float y0, float x1, float y1, uint32_t colour) {
  drawLine(pixelKernels(), image, x0, y0, x1, y1, colour);
}
