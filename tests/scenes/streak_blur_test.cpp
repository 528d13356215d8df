// Streak blur: the weights on flat colour, every pixel visited once wherever the centre sits, the
// streak's direction, the kernel against an exact evaluation of its formula, and the SIMD kernels
// against the scalar one on random pictures.
#include "scenes/streak_blur.h"
#include "scenes/kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "base/kernel_level.h"

namespace {

// Exactly width x height pixels on the heap, no slack, so a read or write past the picture is an
// AddressSanitizer error.
struct ExactPicture {
  int32_t width, height;
  std::unique_ptr<uint32_t[]> pixels;
  ExactPicture(int32_t w, int32_t h, uint32_t fill)
      : width(w), height(h), pixels(new uint32_t[size_t(w) * h]) {
    for (int32_t i = 0; i < w * h; ++i) pixels[i] = fill;
  }
  uint32_t& at(int32_t x, int32_t y) { return pixels[size_t(y) * width + x]; }
};

StreakParams sceneParams(int32_t w, int32_t h, float cx, float cy) {
  return makeStreakParams(w, h, cx, cy, 0.97f, 0.975f);
}

// The pass in doubles, straight from its definition: the quadrants up-left, up-right, down-left,
// down-right, each row and pixel outward from the centre; each pixel becomes
// D own + K/65536 bilinear(sample), D = ((65535 - K) >> 1) / 32768, the sample at S/65536 of the
// pixel's distance from the quadrant's first pixel, read from the picture as already updated, and
// each pixel is stored truncated to a whole level.
void exactStreakBlur(ExactPicture* picture, float cx, float cy, float keep, float scale) {
  const int32_t w = picture->width, h = picture->height;
  const int32_t kq = int32_t(keep * 65536.0f), sq = int32_t(scale * 65536.0f);
  const int32_t ix = std::clamp(int32_t(cx), 0, w), iy = std::clamp(int32_t(cy), 0, h);
  const double drop = ((65535 - kq) >> 1) / 32768.0, k = kq / 65536.0, s = sq / 65536.0;
  const struct {
    int32_t x0, y0, dx, dy, columns, rows;
  } quadrants[] = {{ix - 1, iy - 1, -1, -1, ix, iy},
                   {ix, iy - 1, +1, -1, w - ix, iy},
                   {ix - 1, iy, -1, +1, ix, h - iy},
                   {ix, iy, +1, +1, w - ix, h - iy}};
  for (const auto& q : quadrants) {
    for (int32_t m = 0; m < q.rows; ++m) {
      for (int32_t n = 0; n < q.columns; ++n) {
        const double sx = q.x0 + q.dx * s * n, sy = q.y0 + q.dy * s * m;
        const int32_t fx = int32_t(std::floor(sx)), fy = int32_t(std::floor(sy));
        const int32_t fx1 = std::min(fx + 1, w - 1), fy1 = std::min(fy + 1, h - 1);
        const double ax = sx - fx, ay = sy - fy;
        uint32_t& out = picture->at(q.x0 + q.dx * n, q.y0 + q.dy * m);
        uint32_t value = 0;
        for (int shift = 0; shift < 24; shift += 8) {
          auto c = [&](int32_t x, int32_t y) { return double(picture->at(x, y) >> shift & 255); };
          double top = c(fx, fy) * (1 - ax) + c(fx1, fy) * ax;
          double bottom = c(fx, fy1) * (1 - ax) + c(fx1, fy1) * ax;
          double v = drop * double(out >> shift & 255) + k * (top * (1 - ay) + bottom * ay);
          value |= uint32_t(std::floor(std::clamp(v, 0.0, 255.0))) << shift;
        }
        out = value;
      }
    }
  }
}

using StreakKernel = void (*)(uint32_t*, int32_t, int32_t, int32_t, const StreakParams&);

// The kernels of the levels this machine runs, scalar first.
std::vector<StreakKernel> kernelsHere() {
  std::vector<StreakKernel> kernels;
  for (KernelLevel level : {KernelLevel::Scalar, KernelLevel::Sse2, KernelLevel::Avx2}) {
    if (const SceneKernels* table = sceneKernelsAt(level)) kernels.push_back(table->streakBlur);
  }
  return kernels;
}

}  // namespace

TEST(StreakBlur, SceneConstantsGiveTheWeights) {
  StreakParams p = sceneParams(640, 320, 330.7f, 95.2f);
  EXPECT_EQ(p.ix, 330);
  EXPECT_EQ(p.iy, 95);
  EXPECT_EQ(p.keepWeight, 63569 >> 1);
  EXPECT_EQ(p.dropWeight, (65535 - 63569) >> 1);
  EXPECT_EQ(p.step, 63897);
}

// Black stays black, and every pixel the pass writes loses its fourth byte: the four quadrants must
// cover the picture wherever the centre sits, on an edge or beyond it.
TEST(StreakBlur, EveryPixelVisitedWhereverTheCentreSits) {
  struct Case {
    float cx, cy;
  } cases[] = {{32.5f, 12.5f}, {0.0f, 0.0f},   {64.0f, 24.0f}, {64.0f, 0.0f},  {0.0f, 24.0f},
               {63.9f, 23.9f}, {-5.0f, 99.0f}, {1.0f, 1.0f},   {200.0f, -3.0f}};
  const std::vector<StreakKernel> kernels = kernelsHere();
  for (const Case& c : cases) {
    for (size_t kernel = 0; kernel < kernels.size(); ++kernel) {
      ExactPicture picture(64, 24, 0xFF000000u);
      StreakParams p = sceneParams(64, 24, c.cx, c.cy);
      kernels[kernel](picture.pixels.get(), 64 * 4, 64, 24, p);
      int wrong = 0;
      for (int32_t i = 0; i < 64 * 24; ++i) wrong += picture.pixels[i] != 0;
      EXPECT_EQ(wrong, 0) << "centre " << c.cx << "," << c.cy << " kernel " << kernel;
    }
  }
}

// A white block right of a centre on the left edge draws a long streak to the right, fading as it
// goes, and nothing on the centre's side of it. (A single pixel would only leave a faint trail: each
// pixel keeps 3 % of itself and takes the rest from nearer the centre.)
TEST(StreakBlur, StreaksPointAwayFromTheCentre) {
  ExactPicture picture(128, 32, 0);
  for (int32_t y = 12; y <= 20; ++y)
    for (int32_t x = 20; x < 40; ++x) picture.at(x, y) = 0xFFFFFF;
  Image image;
  image.wrap(128, 32, 128 * 4, picture.pixels.get());
  radialStreakBlur(&image, 0.5f, 16.5f, 0.97f, 0.975f);
  for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(picture.at(x, 16), 0u) << x;
  uint32_t previous = 255;
  for (int32_t x = 40; x < 128; ++x) {
    uint32_t blue = picture.at(x, 16) & 255;
    EXPECT_EQ(picture.at(x, 16), blue * 0x010101u) << x;
    EXPECT_LE(blue, previous) << x;
    previous = blue;
  }
  EXPECT_GT(picture.at(40, 16) & 255, 200u);
  EXPECT_GT(picture.at(127, 16) & 255, 40u);  // still lit three times the block's distance out
  // Well off every ray through the block (the bilinear samples spread a streak by a pixel or so).
  for (int32_t x = 0; x < 64; ++x) EXPECT_EQ(picture.at(x, 0), 0u) << x;
}

// The kernel cuts a pixel to a whole level once, when it stores it, as the exact evaluation does.
// A neighbour's error of one level reaches a pixel scaled by the keep weight, and the kernel's own
// sub-level cuts stay below what 0.97 leaves of a level, so errors do not add up along a streak
// (with keep 0.99 they could reach 2). Truncating every stage instead was 14 to 62 levels off.
TEST(StreakBlur, WithinOneLevelOfTheExactFormula) {
  std::mt19937 random(77);
  const struct {
    int32_t w, h;
    float keep, scale;
  } cases[] = {{160, 100, 0.97f, 0.975f}, {160, 100, 0.9f, 0.9f}, {37, 61, 0.97f, 0.5f},
               {64, 7, 0.5f, 1.0f},      {1, 40, 0.97f, 0.975f}, {40, 1, 0.97f, 0.975f}};
  for (const auto& c : cases) {
    std::uniform_real_distribution<float> ux(0.0f, float(c.w)), uy(0.0f, float(c.h));
    // Corners, edges and inside points.
    const float w = float(c.w), h = float(c.h);
    const float centres[][2] = {{0, 0},          {w, h},           {0, h},
                                {w, 0},          {0, uy(random)},  {ux(random), h},
                                {ux(random), uy(random)}, {ux(random), uy(random)}};
    for (const auto& centre : centres) {
      ExactPicture kernel(c.w, c.h, 0), exact(c.w, c.h, 0);
      for (int32_t i = 0; i < c.w * c.h; ++i) {
        kernel.pixels[i] = exact.pixels[i] = random() & 0xFFFFFF;
      }
      streakBlurScalar(kernel.pixels.get(), c.w * 4, c.w, c.h,
                       makeStreakParams(c.w, c.h, centre[0], centre[1], c.keep, c.scale));
      exactStreakBlur(&exact, centre[0], centre[1], c.keep, c.scale);
      int worst = 0;
      for (int32_t i = 0; i < c.w * c.h; ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
          int d = int(kernel.pixels[i] >> shift & 255) - int(exact.pixels[i] >> shift & 255);
          worst = std::max(worst, std::abs(d));
        }
      }
      EXPECT_LE(worst, 1) << c.w << "x" << c.h << " keep " << c.keep << " scale " << c.scale
                          << " centre " << centre[0] << "," << centre[1];
    }
  }
}

// SSE2 and, where the processor has it, AVX2 against the scalar kernel.
TEST(StreakBlur, SimdMatchesScalarOnRandomPictures) {
  const SceneKernels* sse2 = sceneKernelsAt(KernelLevel::Sse2);
  const SceneKernels* avx2 = sceneKernelsAt(KernelLevel::Avx2);
  if (sse2 == nullptr) GTEST_SKIP() << "no SSE2 here";
  std::mt19937 random(1234);
  const int32_t sizes[][2] = {{640, 320}, {1, 1},  {2, 3},   {3, 7},  {5, 5},
                              {7, 64},    {17, 9}, {33, 40}, {100, 1}, {1, 100},
                              {9, 9},     {15, 33}, {641, 3}};
  int tried = 0;
  for (const auto& size : sizes) {
    const int32_t w = size[0], h = size[1];
    for (int run = 0; run < 12; ++run) {
      ExactPicture a(w, h, 0), b(w, h, 0), c(w, h, 0);
      for (int32_t i = 0; i < w * h; ++i) a.pixels[i] = b.pixels[i] = c.pixels[i] = random();
      // Centres anywhere, on the edges and a little outside; keep and scale across their range.
      std::uniform_real_distribution<float> u(-0.1f, 1.1f);
      float cx = run % 4 == 0 ? float(w) : run % 4 == 1 ? 0.0f : u(random) * w;
      float cy = run % 3 == 0 ? float(h) : u(random) * h;
      float keep = run < 6 ? 0.97f : u(random);
      float scale = run < 6 ? 0.975f : u(random);
      StreakParams p = makeStreakParams(w, h, cx, cy, keep, scale);
      streakBlurScalar(a.pixels.get(), w * 4, w, h, p);
      sse2->streakBlur(b.pixels.get(), w * 4, w, h, p);
      if (avx2) avx2->streakBlur(c.pixels.get(), w * 4, w, h, p);
      int differing = 0, differingAvx2 = 0;
      for (int32_t i = 0; i < w * h; ++i) {
        differing += a.pixels[i] != b.pixels[i];
        differingAvx2 += avx2 && a.pixels[i] != c.pixels[i];
      }
      ASSERT_EQ(differingAvx2, 0) << w << "x" << h << " centre " << cx << "," << cy;
      ASSERT_EQ(differing, 0) << w << "x" << h << " centre " << cx << "," << cy << " keep " << keep
                              << " scale " << scale;
      ++tried;
    }
  }
  EXPECT_EQ(tried, 156);
}

// Flat grey L: the weights add up to 32767/32768, so the first pixel of a quadrant becomes L - 1,
// and every later one L - 1 again (97 % of L - 1 plus 3 % of its own L), all the way out. A kernel
// that cut each stage to a whole level lost a level per pixel and faded a dim grey to black.
TEST(StreakBlur, FlatGreyLosesOneLevelAndNoMore) {
  const std::vector<StreakKernel> kernels = kernelsHere();
  for (uint32_t level : {1u, 2u, 19u, 100u, 200u, 255u}) {
    for (size_t kernel = 0; kernel < kernels.size(); ++kernel) {
      ExactPicture picture(200, 90, level * 0x010101u);
      kernels[kernel](picture.pixels.get(), 200 * 4, 200, 90, sceneParams(200, 90, 70.4f, 30.6f));
      int wrong = 0;
      for (int32_t i = 0; i < 200 * 90; ++i) wrong += picture.pixels[i] != (level - 1) * 0x010101u;
      EXPECT_EQ(wrong, 0) << "grey " << level << " kernel " << kernel;
    }
  }
}
