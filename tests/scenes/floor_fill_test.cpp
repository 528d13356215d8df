// Cloud floor block fill: the fog formulas at their ends, wrapping, the SIMD twins.
#include "scenes/floor_fill.h"

#include "base/kernel_level.h"
#include "scenes/clouds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 40;  // a block inside a wider picture, rows 40 pixels apart

// Edges that hold (u, v, shade) everywhere in the block.
BlockEdges constantEdges(int32_t u, int32_t v, int32_t shade) {
  BlockEdges e{};
  e.uLeft = e.uRight = u;
  e.vLeft = e.vRight = v;
  e.shadeLeft = e.shadeRight = shade;
  return e;
}

using Fill = void (*)(uint32_t*, int);

// Fills a block at (8, 2) of a guarded 40 x 20 buffer; untouched pixels keep the marker.
std::vector<uint32_t> fillOnce(Fill fill, const BlockEdges& edges, BlockEdges* after = nullptr) {
  std::vector<uint32_t> buffer(kWidth * 20, 0xDEADBEEF);
  blockEdges = edges;
  fill(buffer.data() + 2 * kWidth + 8, kWidth);
  if (after) *after = blockEdges;
  return buffer;
}

bool insideBlock(int n) {
  const int x = n % kWidth, y = n / kWidth;
  return x >= 8 && x < 24 && y >= 2 && y < 18;
}

class FloorFill : public ::testing::Test {
 protected:
  void SetUp() override {
    buildSkyPalette();
    for (int n = 0; n < kCloudTextureSize * kCloudTextureSize; ++n)
      cloudTexture[n] = static_cast<uint8_t>(n * 7 + (n >> 8) * 13);
  }
};

TEST_F(FloorFill, FullShadeShowsTheTextureAndZeroShadeIsWhite) {
  const int row = 3, column = 5;  // bits 16..23 of v and u, with the high bits wrapping away
  const int32_t u = static_cast<int32_t>((0x7Au << 24) | (column << 16) | 0x1234);
  const int32_t v = static_cast<int32_t>((0x81u << 24) | (row << 16));
  const uint32_t texel = cloudTexture[256 * row + column];
  const uint32_t sky = skyPalette[texel];
  const uint32_t skyAtFull = ((((sky >> 16) & 0xFF) * 255 >> 8) << 16) |
                             ((((sky >> 8) & 0xFF) * 255 >> 8) << 8) | ((sky & 0xFF) * 255 >> 8);
  struct Case {
    Fill fill;
    int32_t shade;
    uint32_t expected;
  } cases[] = {
      {fillFloorBlockScalar, 255 << 16, (texel * 255) >> 8},
      {fillFloorBlockScalar, 0, 0xFFFFFF},
      {fillSkyBlockScalar, 255 << 16, skyAtFull},
      {fillSkyBlockScalar, 0, 0xFFFFFF},
      {fillSkyBlockScalar, 0xFFFF, 0xFFFFFF},  // below one level is still level 0
  };
  for (const Case& c : cases) {
    const std::vector<uint32_t> out = fillOnce(c.fill, constantEdges(u, v, c.shade));
    for (int n = 0; n < kWidth * 20; ++n)
      ASSERT_EQ(out[n], insideBlock(n) ? c.expected : 0xDEADBEEF) << n;
  }
}

TEST_F(FloorFill, HalfShadeMixesTextureAndFog) {
  const uint32_t texel = cloudTexture[0];
  const std::vector<uint32_t> out = fillOnce(fillFloorBlockScalar, constantEdges(0, 0, 128 << 16));
  const uint32_t blue = ((texel * 128) >> 8) + 127;
  EXPECT_EQ(out[2 * kWidth + 8], (127u << 16) | (127u << 8) | (blue > 255 ? 255 : blue));
}

TEST_F(FloorFill, InterpolatesAcrossAndDownTheBlock) {
  // u runs one texel a pixel across, v one texel a row down: the block shows a 16 x 16 window.
  BlockEdges e{};
  e.uLeft = 10 << 16;
  e.uRight = (10 + 16) << 16;
  e.vLeft = e.vRight = 20 << 16;
  e.vLeftStep = e.vRightStep = 1 << 16;
  e.shadeLeft = e.shadeRight = 255 << 16;
  BlockEdges after{};
  const std::vector<uint32_t> out = fillOnce(fillFloorBlockScalar, e, &after);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(out[(2 + y) * kWidth + 8 + x], (cloudTexture[256 * (20 + y) + 10 + x] * 255u) >> 8)
          << x << "," << y;
  EXPECT_EQ(after.vLeft, 36 << 16);  // the edge state has moved down the whole block
  EXPECT_EQ(after.uRight, 26 << 16);
}

#if defined(__SSE2__)
// Every SIMD form against the plain one on random edges: the pixels and the edge state left behind.
TEST_F(FloorFill, SimdFormsMatchThePlainFormBitForBit) {
  struct Form {
    const char* name;
    Fill floor, sky;
    KernelLevel needs;
  };
  const Form forms[] = {
      {"sse2", fillFloorBlockSse2, fillSkyBlockSse2, KernelLevel::Sse2},
#if defined(__x86_64__)
      {"avx2", fillFloorBlockAvx2, fillSkyBlockAvx2, KernelLevel::Avx2},
#endif
  };
  std::mt19937 rng(99);
  for (int n = 0; n < kCloudTextureSize * kCloudTextureSize; ++n)
    cloudTexture[n] = static_cast<uint8_t>(rng());
  // The sky's colours random too (the fixture builds the real ones again for the next test), so
  // every channel of the sky formula is exercised.
  for (uint32_t& colour : skyPalette) colour = rng() & 0x00FFFFFF;
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<int32_t> shade(-16, 255 << 16);
  std::uniform_int_distribution<int32_t> shadeStep(-(256 << 12), 256 << 12);
  for (int trial = 0; trial < 4000; ++trial) {
    BlockEdges e{};
    e.uLeft = any(rng), e.vLeft = any(rng), e.uRight = any(rng), e.vRight = any(rng);
    e.uLeftStep = any(rng), e.vLeftStep = any(rng), e.uRightStep = any(rng),
    e.vRightStep = any(rng);
    e.shadeLeft = shade(rng), e.shadeRight = shade(rng);
    e.shadeLeftStep = shadeStep(rng), e.shadeRightStep = shadeStep(rng);
    if (trial % 4 == 0) e.shadeLeftStep = e.shadeRightStep = 0;
    for (bool sky : {false, true}) {
      BlockEdges plainAfter{};
      const std::vector<uint32_t> plain =
          fillOnce(sky ? fillSkyBlockScalar : fillFloorBlockScalar, e, &plainAfter);
      for (const Form& form : forms) {
        if (form.needs > bestKernelLevel()) continue;
        BlockEdges simdAfter{};
        const std::vector<uint32_t> simd = fillOnce(sky ? form.sky : form.floor, e, &simdAfter);
        ASSERT_EQ(plain, simd) << form.name << " trial " << trial << (sky ? " sky" : " floor");
        ASSERT_EQ(std::memcmp(&plainAfter, &simdAfter, sizeof plainAfter), 0) << form.name;
      }
    }
  }
}
#endif

}  // namespace
