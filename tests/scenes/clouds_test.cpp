// Cloud texture and sky palette: the smoothing, the octave sum, the blue-to-white ramp.
#include "scenes/clouds.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SkyPalette, FlatBlueUpToTheMiddleThenBrighter) {
  buildSkyPalette();
  EXPECT_EQ(skyPalette[0], 0x294BA0u);
  EXPECT_EQ(skyPalette[128], 0x294BA0u);
  EXPECT_NE(skyPalette[129], 0x294BA0u);
  EXPECT_EQ(skyPalette[255], (195u << 16) | (204u << 8) | 228u);
  for (int n = 1; n < 256; ++n) {
    EXPECT_GE(skyPalette[n] & 0xFF, skyPalette[n - 1] & 0xFF) << n;
    EXPECT_EQ(skyPalette[n] >> 24, 0u) << n;
  }
}

TEST(NoiseGrid, SmoothsWithWrappingThreeByThreeMean) {
  uint8_t scratch[kNoiseGridBytes];
  uint8_t grid[kNoiseGridBytes];

  std::memset(scratch, 255, sizeof scratch);
  smoothNoiseGrid(scratch, grid);
  for (uint8_t g : grid) ASSERT_EQ(g, 255);

  // One bright cell in the corner spreads to the nine cells around it, across both wrapped edges.
  std::memset(scratch, 0, sizeof scratch);
  scratch[0] = 255;
  smoothNoiseGrid(scratch, grid);
  for (int y = 0; y < kNoiseGridSize; ++y) {
    for (int x = 0; x < kNoiseGridSize; ++x) {
      const bool near = (y == 31 || y <= 1) && (x == 31 || x <= 1);
      EXPECT_EQ(grid[y * kNoiseGridSize + x], near ? 28 : 0) << x << "," << y;
    }
  }
}

TEST(CloudTexture, ConstantGridsGiveOneTexelEverywhere) {
  for (int g : {0, 1, 100, 242, 243, 255}) {
    for (NoiseOctave& octave : noiseOctaves) std::memset(octave.blended, g, sizeof octave.blended);
    composeCloudTexture();
    const int64_t s = int64_t{65025} * g;
    const int expected =
        static_cast<int>((17 * g + ((136 * s) >> 16) + ((136 * s) >> 17) + ((136 * s) >> 18)) >> 8);
    for (int n = 0; n < kCloudTextureSize * kCloudTextureSize; ++n)
      ASSERT_EQ(cloudTexture[n], expected) << g << " " << n;
  }
  EXPECT_EQ(cloudTexture[0], 252);  // g 255, the brightest texel the sum can make
}

TEST(CloudTexture, RefreshBlendsTheOldCurrentGridsAndWeighsTheCoarsestMost) {
  // Octave n's current grid holds the constant g[n]; after the refresh the texture reads them as
  // G0 unfiltered and G3, G2, G1 with falling weights, and the current grids are fresh draws.
  const int g[kNoiseOctaves] = {10, 20, 40, 80};
  for (int n = 0; n < kNoiseOctaves; ++n)
    std::memset(noiseOctaves[n].current, g[n], kNoiseGridBytes);
  buildCloudTexture();
  for (int n = 0; n < kNoiseOctaves; ++n) {
    for (int k = 0; k < kNoiseGridBytes; ++k) ASSERT_EQ(noiseOctaves[n].blended[k], g[n]);
    int same = 0;
    for (int k = 0; k < kNoiseGridBytes; ++k) same += noiseOctaves[n].current[k] == g[n];
    EXPECT_LT(same, 100) << n;
  }
  const int64_t unit = 136 * int64_t{65025};
  const int expected = static_cast<int>(
      (17 * g[0] + ((unit * g[3]) >> 16) + ((unit * g[2]) >> 17) + ((unit * g[1]) >> 18)) >> 8);
  EXPECT_EQ(expected, 56);
  for (int n = 0; n < kCloudTextureSize * kCloudTextureSize; ++n)
    ASSERT_EQ(cloudTexture[n], expected) << n;
}

}  // namespace
