// Streak blur: the weights on flat colour, every pixel visited once wherever the centre sits, the
// streak's direction, and the SIMD kernel against the scalar one on random pictures.
#include "scenes/streak_blur.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "gfx2d/kernel_level.h"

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
  for (const Case& c : cases) {
    for (int simd = 0; simd < 3; ++simd) {
      if (simd == 2 && bestKernelLevel() < KernelLevel::Avx2) continue;
      ExactPicture picture(64, 24, 0xFF000000u);
      StreakParams p = sceneParams(64, 24, c.cx, c.cy);
      auto kernel = simd == 0 ? streakBlurScalar : simd == 1 ? streakBlurSse2 : streakBlurAvx2;
      kernel(picture.pixels.get(), 64 * 4, 64, 24, p);
      int wrong = 0;
      for (int32_t i = 0; i < 64 * 24; ++i) wrong += picture.pixels[i] != 0;
      EXPECT_EQ(wrong, 0) << "centre " << c.cx << "," << c.cy << " kernel " << simd;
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
  EXPECT_GT(picture.at(127, 16) & 255, 20u);  // still lit three times the block's distance out
  for (int32_t x = 0; x < 128; ++x) EXPECT_EQ(picture.at(x, 0), 0u) << x;  // far off the ray
}

// SSE2 and, where the processor has it, AVX2 against the scalar kernel.
TEST(StreakBlur, SimdMatchesScalarOnRandomPictures) {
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
      streakBlurSse2(b.pixels.get(), w * 4, w, h, p);
      const bool avx2 = bestKernelLevel() == KernelLevel::Avx2;
      if (avx2) streakBlurAvx2(c.pixels.get(), w * 4, w, h, p);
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

// On flat colour the sample is the colour whatever its weights, so the first pixel of a quadrant
// (which reads only itself and unwritten neighbours) shows the keep and drop weights exactly:
// (2 * 200 * 983 >> 16) + (2 * 200 * 31784 >> 16) = 5 + 193.
TEST(StreakBlur, KeepAndDropWeightsOnFlatColour) {
  ExactPicture picture(16, 16, 0x00C8C8C8u);
  streakBlurScalar(picture.pixels.get(), 16 * 4, 16, 16, sceneParams(16, 16, 8.0f, 8.0f));
  EXPECT_EQ(picture.at(8, 8), 0x00C6C6C6u);
}
