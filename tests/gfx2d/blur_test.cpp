// Recursive blur: uniform images, the rounding of small steps, the carried state, long lines.
#include "gfx2d/blur.h"

#include <gtest/gtest.h>

#include <vector>

using BlurFunction = void (*)(Image*, float, float, float, float);

TEST(Blur, UniformImageIsUnchanged) {
  const BlurFunction blurs[] = {blurRows, blurColumns, blurImage};
  const uint32_t colours[] = {0x00000000, 0x00FFFFFF, 0x00123456, 0x00FF0080};
  for (BlurFunction blur : blurs) {
    for (uint32_t colour : colours) {
      Image image;
      image.allocate(13, 7);
      clearImage(&image, colour);
      blur(&image, 0.0f, 0.8f, 0.8f, 0.8f);
      for (int i = 0; i < 13 * 7; ++i) ASSERT_EQ(image.pixels[i], colour) << std::hex << colour;
    }
  }
}

struct StepCase {
  std::vector<uint32_t> row, expected;
};

// With coefficient 1 a step is followed only to 4/128 below its new level, so the higher side of
// a rising edge comes out one level lower and a step of one level disappears.
TEST(Blur, FullCoefficientRoundsTowardsTheEarlierValue) {
  const StepCase cases[] = {
      {{10, 10, 20, 20}, {10, 10, 19, 19}},
      {{10, 10, 11, 11}, {10, 10, 10, 10}},
      {{0, 0, 1, 1}, {0, 0, 0, 0}},
      {{1, 1, 0, 0}, {0, 0, 0, 0}},
  };
  for (const StepCase& c : cases) {
    std::vector<uint32_t> row = c.row;
    Image image;
    image.wrap(int32_t(row.size()), 1, int32_t(4 * row.size()), row.data());
    blurRows(&image, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(row, c.expected);
  }
}

TEST(Blur, StateCarriesFromOneLineToTheNext) {
  // Row 0 is uniform 200 and comes out unchanged; row 1 starts from the state row 0 left behind:
  // forward 5120, 1024, 204, 40, 8, 0 (x128), then backward 4264, 852, 168, 32, ...
  uint32_t pixels[16] = {};
  for (int x = 0; x < 8; ++x) pixels[x] = 200;
  Image image;
  image.wrap(8, 2, 32, pixels);
  blurRows(&image, 0.0f, 0.0f, 0.0f, 0.8f);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(pixels[x], 200u) << x;
  const uint32_t expected[8] = {33, 6, 1, 0, 0, 0, 0, 0};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(pixels[8 + x], expected[x]) << x;
}

TEST(Blur, SpreadsABrightPixelAndLeavesTheFourthByteZero) {
  Image image;
  image.allocate(9, 9);
  clearImage(&image, 0);
  image.pixels[4 * 9 + 4] = 0x00FFFFFF;
  blurImage(&image, 0.8f, 0.8f, 0.8f, 0.8f);
  EXPECT_LT(image.pixels[4 * 9 + 4] & 0xFF, 255u);
  for (int i : {4 * 9 + 3, 4 * 9 + 5, 3 * 9 + 4, 5 * 9 + 4}) EXPECT_GT(image.pixels[i] & 0xFF, 0u) << i;
  for (int i = 0; i < 81; ++i) {
    EXPECT_EQ(image.pixels[i] >> 24, 0u) << i;
    // Every colour channel had the same input and coefficient.
    EXPECT_EQ(image.pixels[i], (image.pixels[i] & 0xFF) * 0x00010101u) << i;
  }
}

TEST(Blur, LinesLongerThanTheScratchLineAreLeftAlone) {
  Image image;
  image.allocate(1025, 2);
  for (int i = 0; i < 1025 * 2; ++i) image.pixels[i] = (i * 37) & 0xFF;
  std::vector<uint32_t> before(image.pixels, image.pixels + 1025 * 2);
  blurRows(&image, 0.0f, 0.5f, 0.5f, 0.5f);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), image.pixels));
  // Its columns are short, so they blur.
  blurColumns(&image, 0.0f, 0.5f, 0.5f, 0.5f);
  EXPECT_FALSE(std::equal(before.begin(), before.end(), image.pixels));
}
