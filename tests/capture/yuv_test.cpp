// The colour conversion for H.264: known BT.601 values, and the SSE2 form against the reference.
#include "capture/yuv.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Planes {
  std::vector<uint8_t> y, u, v;
};

// Converts with a guard band after every row of every plane, so that an overrun shows.
Planes convert(ConvertToYuv420 f, const std::vector<uint32_t>& pixels, int pitchPixels, int width,
               int height) {
  const int guard = 16;
  Planes p;
  p.y.assign(static_cast<size_t>(width + guard) * height, 0xA5);
  p.u.assign(static_cast<size_t>(width / 2 + guard) * (height / 2), 0xA5);
  p.v.assign(p.u.size(), 0xA5);
  f(pixels.data(), pitchPixels * 4, width, height, p.y.data(), width + guard, p.u.data(),
    width / 2 + guard, p.v.data(), width / 2 + guard);
  return p;
}

TEST(Yuv, KnownColoursGiveTheirStandardValues) {
  struct Case {
    uint32_t rgb;
    uint8_t y, u, v;
  };
  const Case cases[] = {
      {0x000000, 16, 128, 128}, {0xFFFFFF, 235, 128, 128}, {0xFF0000, 82, 90, 240},
      {0x00FF00, 144, 54, 34},  {0x0000FF, 41, 240, 110},  {0x808080, 126, 128, 128},
      // The fourth byte is not a colour.
      {0xFF000000, 16, 128, 128},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> block(4, c.rgb);
    Planes p = convert(convertToYuv420Scalar, block, 2, 2, 2);
    EXPECT_EQ(p.y[0], c.y) << std::hex << c.rgb;
    EXPECT_EQ(p.y[2 + 16], c.y) << std::hex << c.rgb;
    EXPECT_EQ(p.u[0], c.u) << std::hex << c.rgb;
    EXPECT_EQ(p.v[0], c.v) << std::hex << c.rgb;
  }
}

TEST(Yuv, ChromaComesFromTheWholeBlock) {
  // Two black and two white pixels: the block's chroma is that of mid grey, not of one corner.
  std::vector<uint32_t> block = {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000};
  Planes p = convert(convertToYuv420Scalar, block, 2, 2, 2);
  EXPECT_EQ(p.u[0], 128);
  EXPECT_EQ(p.v[0], 128);
  block = {0xFF0000, 0xFF0000, 0x000000, 0x000000};
  p = convert(convertToYuv420Scalar, block, 2, 2, 2);
  EXPECT_EQ(p.u[0], 109);  // (-38 * 510 + kChromaBias) >> 10
  EXPECT_EQ(p.v[0], 184);  // (112 * 510 + kChromaBias) >> 10
}

#if defined(__SSE2__)
TEST(Yuv, Sse2MatchesTheReferenceByteForByte) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 200; ++trial) {
    int width = 2 * static_cast<int>(random() % 40 + 1);
    int height = 2 * static_cast<int>(random() % 6 + 1);
    int pitchPixels = width + static_cast<int>(random() % 5);
    std::vector<uint32_t> pixels(static_cast<size_t>(pitchPixels) * height);
    // Extremes as often as not: saturation and rounding live there.
    for (uint32_t& p : pixels) {
      uint32_t n = static_cast<uint32_t>(random());
      p = (n & 1) ? (n & 0x10101 ? 0xFFFFFFFFu : 0u) ^ (n & 0x00FF00FF) : n;
    }
    Planes a = convert(convertToYuv420Scalar, pixels, pitchPixels, width, height);
    Planes b = convert(convertToYuv420Sse2, pixels, pitchPixels, width, height);
    ASSERT_EQ(a.y, b.y) << width << "x" << height;
    ASSERT_EQ(a.u, b.u) << width << "x" << height;
    ASSERT_EQ(a.v, b.v) << width << "x" << height;
  }
}
#endif

}  // namespace
