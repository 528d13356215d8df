// Numeric helpers and the row-noise flicker.
#include "gfx2d/noise.h"

#include "base/kernel_level.h"
#include "gfx2d/kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <set>
#include <vector>

TEST(Clamp01, Cases) {
  const float cases[][2] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}, {2.5f, 1.0f}};
  for (const auto& c : cases) EXPECT_EQ(clamp01(c[0]), c[1]) << c[0];
}

TEST(NoiseHash, KnownValuesWrapLikeThirtyTwoBitIntegers) {
  // r values worked out separately with 32-bit wrapping; the result is 1 - r / 2^30.
  const struct { int32_t n; double r; } cases[] = {
      {0, 1376312589.0},       {1, 1316808037.0},          {2, 758455919.0},
      {-1, 107238581.0},       {12345, 2032478005.0},      {INT32_MIN, 1376312589.0},
  };
  for (const auto& c : cases) EXPECT_EQ(noiseHash(c.n), 1.0 - c.r / 1073741824.0) << c.n;
  for (int32_t n = -5000; n < 5000; ++n) {
    double v = noiseHash(n);
    ASSERT_GT(v, -1.0) << n;
    ASSERT_LE(v, 1.0) << n;
  }
}

TEST(NoiseNext, StartsAtZeroAndCountsUp) {
  // Each test runs in its own process, so this is the first draw of the run.
  for (int32_t n = 0; n < 5; ++n) EXPECT_EQ(noiseNext(), noiseHash(n));
}

TEST(SmoothNoise, HitsTheLatticeAtIntegersAndBlendsBetween) {
  for (int32_t n : {0, 1, 7, 100000, 44320, -3})
    EXPECT_EQ(smoothNoise(float(n)), float(noiseHash(n))) << n;
  // Halfway the cosine weight is exactly one half.
  for (int32_t n : {0, 5, 150000})
    EXPECT_NEAR(smoothNoise(n + 0.5f), (noiseHash(n) + noiseHash(n + 1)) / 2, 1e-6) << n;
  // Near an integer it is close to the lattice value: the curve is flat there.
  EXPECT_NEAR(smoothNoise(3.001f), noiseHash(3), 1e-4);
}

#if defined(__SSE2__)
TEST(SmoothNoise, FourAtATimeGiveTheSameBits) {
  // The row-noise pass's four tracks over a long run of phases, and negative and integer inputs.
  std::vector<float> x = {0.0f, -0.0f, 3.0f, -3.0f, -2.5f, 44320.0f, 150000.5f, 0.999999f};
  for (int i = 0; i < 4000; ++i) {
    const double phase = i * 0.0137, u = (i % 320) * 0.3;
    x.push_back(float(u + float(phase * 10)));
    x.push_back(float(100000 - phase * 10.1 + u));
    x.push_back(float(phase * 10.2 + u + 44320));
    x.push_back(float(150000 - phase * 10.3 + u));
  }
  auto expectPlainBits = [](float in, float out) {
    const float expected = smoothNoise(in);
    ASSERT_EQ(std::memcmp(&out, &expected, sizeof expected), 0) << in;
  };
  for (size_t i = 0; i + 4 <= x.size(); i += 4) {
    float out[4];
    smoothNoise4(&x[i], out);
    for (int k = 0; k < 4; ++k) expectPlainBits(x[i + k], out[k]);
  }
#if defined(__x86_64__)
  if (bestKernelLevel() < KernelLevel::Avx2) return;
  // The AVX2 form over short counts, which pad its last register, and over the whole run; it
  // must write nothing past the count.
  std::vector<int32_t> counts(71);
  std::iota(counts.begin(), counts.end(), 0);
  counts.push_back(int32_t(x.size()) - 3);
  std::vector<float> out(x.size());
  for (int32_t count : counts) {
    std::fill(out.begin(), out.end(), 7.0f);
    smoothNoiseAvx2(x.data() + 3, out.data(), count);
    for (int32_t i = 0; i < count; ++i) expectPlainBits(x[3 + i], out[i]);
    ASSERT_EQ(out[count], 7.0f) << "wrote past the count " << count;
  }
#endif
}
#endif

TEST(RowNoisePass, StrengthZeroScalesByTwoFiftyFiveOverTwoFiftySix) {
  Image image;
  image.allocate(11, 6);
  for (int i = 0; i < 66; ++i) image.pixels[i] = 0x9E3779B9u * uint32_t(i + 1);
  Image before;
  before.allocate(11, 6);
  for (int i = 0; i < 66; ++i) before.pixels[i] = image.pixels[i];
  rowNoisePass(&image, 1.7f, 2, 1, 8, 4, 0.0f);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 11; ++x) {
      uint32_t p = before.pixels[y * 11 + x];
      uint32_t expected = p;
      if (x >= 2 && x < 10 && y >= 1 && y < 5) {
        expected = 0;
        for (int b = 0; b < 3; ++b) expected |= ((((p >> (8 * b)) & 0xFF) * 255) >> 8) << (8 * b);
      }
      ASSERT_EQ(image.pixels[y * 11 + x], expected) << x << "," << y;
    }
  }
}

TEST(RowNoisePass, FullStrengthAddsAndScalesPerRowWithinTheirRanges) {
  // On black the result is the row's add (1..77); on white it is (255 * mul >> 8) + add with mul
  // in 11..240, so at least (255 * 11 >> 8) + 1 = 11.
  for (float phase : {0.0f, 0.33f, 12.5f, 47.52f}) {
    Image black, white;
    black.allocate(640, 320);
    white.allocate(640, 320);
    clearImage(&black, 0);
    clearImage(&white, 0x00FFFFFF);
    rowNoisePass(&black, phase, 0, 0, 640, 320, 1.0f);
    rowNoisePass(&white, phase, 0, 0, 640, 320, 1.0f);
    std::set<uint32_t> rowValues;
    for (int y = 0; y < 320; ++y) {
      uint32_t add = black.pixels[y * 640] & 0xFF;
      uint32_t lit = white.pixels[y * 640] & 0xFF;
      ASSERT_GE(add, 1u);
      ASSERT_LE(add, 77u);
      ASSERT_GE(lit, 11u);
      ASSERT_LE(lit, 255u);
      ASSERT_GE(lit, add);
      for (int x = 0; x < 640; ++x) {
        ASSERT_EQ(black.pixels[y * 640 + x], add * 0x00010101u) << x << "," << y;
        ASSERT_EQ(white.pixels[y * 640 + x], lit * 0x00010101u) << x << "," << y;
      }
      rowValues.insert(add);
    }
    EXPECT_GT(rowValues.size(), 10u) << "rows should flicker independently";
  }
}

TEST(RowNoisePass, PhaseMovesTheFlicker) {
  Image a, b;
  a.allocate(4, 64);
  b.allocate(4, 64);
  clearImage(&a, 0x00808080);
  clearImage(&b, 0x00808080);
  rowNoisePass(&a, 1.0f, 0, 0, 4, 64, 1.0f);
  rowNoisePass(&b, 1.1f, 0, 0, 4, 64, 1.0f);
  int differing = 0;
  for (int y = 0; y < 64; ++y) differing += a.pixels[y * 4] != b.pixels[y * 4];
  EXPECT_GT(differing, 32);
}
