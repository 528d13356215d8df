// Recursive blur: coefficient set-up, the line scheduling of rows and columns, the scalar kernel.
//
// The state is four signed 16-bit words, one per byte, holding the channel times 128. Each step
// moves it towards the input by a Q14 fraction of the difference, using the high half of a
// 16 x 16 product shifted back up by 2: s += ((x - s) * kc >> 16) * 4. Because the steps are
// multiples of 4 and are rounded down, the state always stays between its old value and the input,
// so it never leaves 0..32640 and the output never needs more than a byte.
#include "gfx2d/blur.h"

#include <algorithm>
#include <cassert>

#include "gfx2d/kernels.h"
#include "gfx2d/noise.h"
#include "gfx2d/pixel_ops.h"

// The forward pass of the current line, one entry per pixel.
static int16_t blurScratch[kBlurLineCapacity][4];

static int16_t blurStep(int16_t s, int32_t target, int16_t kc) {
  int16_t difference = int16_t(target - s);
  return int16_t(s + pixel::mulHigh(difference, kc) * 4);
}

void blurLinesScalar(uint32_t* first, int32_t pixelStep, int32_t lineStep, int32_t length,
                     int32_t lines, const BlurCoefficients& kc, int16_t (*scratch)[4]) {
  assert(length <= kBlurLineCapacity);
  int16_t s[4];
  for (int b = 0; b < 4; ++b) s[b] = int16_t(pixel::channel(first[0], b) << 7);
  uint8_t* line = reinterpret_cast<uint8_t*>(first);
  for (int32_t n = 0; n < lines; ++n, line += lineStep) {
    for (int32_t i = 0; i < length; ++i) {
      uint32_t p = *reinterpret_cast<uint32_t*>(line + int64_t(i) * pixelStep);
      for (int b = 0; b < 4; ++b) {
        s[b] = blurStep(s[b], pixel::channel(p, b) << 7, kc.k[b]);
        scratch[i][b] = s[b];
      }
    }
    for (int32_t i = length - 1; i >= 0; --i) {
      uint32_t out = 0;
      for (int b = 0; b < 4; ++b) {
        s[b] = blurStep(s[b], scratch[i][b], kc.k[b]);
        // A logical shift of the 16-bit word, then unsigned saturation to a byte.
        out |= pixel::withChannel(std::min(255, uint16_t(s[b]) >> 7), b);
      }
      *reinterpret_cast<uint32_t*>(line + int64_t(i) * pixelStep) = out;
    }
  }
}

static BlurCoefficients blurCoefficients(float kTop, float kRed, float kGreen, float kBlue) {
  // Clamped so that the state keeps to 0..32640 (see above) whatever the caller passes.
  BlurCoefficients kc;
  kc.k[0] = int16_t(clamp01(kBlue) * 16383);
  kc.k[1] = int16_t(clamp01(kGreen) * 16383);
  kc.k[2] = int16_t(clamp01(kRed) * 16383);
  kc.k[3] = int16_t(clamp01(kTop) * 16383);
  return kc;
}

void blurRows(Image* image, float kTop, float kRed, float kGreen, float kBlue) {
  if (image->width <= 0 || image->height <= 0 || image->width > kBlurLineCapacity) return;
  pixelKernels().blurLines(image->pixels, 4, 4 * image->width, image->width, image->height,
                           blurCoefficients(kTop, kRed, kGreen, kBlue), blurScratch);
}

void blurColumns(Image* image, float kTop, float kRed, float kGreen, float kBlue) {
  if (image->width <= 0 || image->height <= 0 || image->height > kBlurLineCapacity) return;
  pixelKernels().blurLines(image->pixels, 4 * image->width, 4, image->height, image->width,
                           blurCoefficients(kTop, kRed, kGreen, kBlue), blurScratch);
}

void blurImage(Image* image, float kTop, float kRed, float kGreen, float kBlue) {
  blurRows(image, kTop, kRed, kGreen, kBlue);
  blurColumns(image, kTop, kRed, kGreen, kBlue);
}
