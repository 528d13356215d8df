// Antialiased discs: exact solid and rim values, the rim-only small disc, clipping to the buffer.
#include "gfx2d/disc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

struct OffsetValue {
  int dx, dy;
  uint32_t expected;
};

// A 21 x 21 buffer of background with a disc centred on (10, 10).
std::vector<uint32_t> discAtCentre(float radius, uint32_t colour, uint32_t background) {
  std::vector<uint32_t> pixels(21 * 21, background);
  drawDisc(pixels.data(), 21 * 4, 21, 21, 10.0f, 10.0f, radius, colour);
  return pixels;
}

}  // namespace

TEST(DrawDisc, SolidInsideThenLinearFadeInSquaredDistance) {
  // Radius 3: solid below d = 4, rim to d = 16 with k = ((d - 4) * 4096 * 341) >> 16,
  // pixel = (200 (256 - k) + 40 k) >> 8.
  const std::vector<uint32_t> pixels = discAtCentre(3.0f, 0x010000C8, 0x00000028);
  const OffsetValue cases[] = {
      {0, 0, 0x010000C8},  // solid: the colour word unchanged
      {1, 1, 0x010000C8},  // d = 2
      {2, 0, 0x000000C8},  // d = 4: k = 0, but a blend, so the fourth byte is 0
      {2, 2, 146},         // d = 8: k = 85
      {3, 0, 133},         // d = 9: k = 106
      {-3, 2, 80},         // d = 13: k = 191
      {0, -4, 0x00000028}, // d = 16: untouched
      {3, 3, 0x00000028},  // d = 18
  };
  for (const OffsetValue& c : cases)
    EXPECT_EQ(pixels[(10 + c.dy) * 21 + 10 + c.dx], c.expected) << c.dx << "," << c.dy;
}

TEST(DrawDisc, RadiusOneHasNoSolidInside) {
  // inner = 0, so every pixel closer than 2 is a blend with k = 64 d: 200, 160, 120, 80.
  const std::vector<uint32_t> pixels = discAtCentre(1.0f, 0x010000C8, 0x00000028);
  for (int dy = -3; dy <= 3; ++dy) {
    for (int dx = -3; dx <= 3; ++dx) {
      int d = dx * dx + dy * dy;
      uint32_t expected = d < 4 ? uint32_t((200 * (256 - 64 * d) + 40 * 64 * d) >> 8) : 0x28u;
      EXPECT_EQ(pixels[(10 + dy) * 21 + 10 + dx], expected) << dx << "," << dy;
    }
  }
}

TEST(DrawDisc, ZeroRadiusTouchesNothingButTheCentre) {
  // inner = outer = 1: the centre (d = 0) is solid, and there is no rim.
  const std::vector<uint32_t> pixels = discAtCentre(0.0f, 0x000000C8, 0x00000028);
  for (int i = 0; i < 21 * 21; ++i) EXPECT_EQ(pixels[i], i == 10 * 21 + 10 ? 0xC8u : 0x28u) << i;
}

TEST(DrawDisc, EntirelyOutsideDrawsNothing) {
  const float discs[][3] = {{-20.0f, 5.0f, 5.0f}, {5.0f, -20.0f, 5.0f}, {40.0f, 5.0f, 5.0f},
                            {5.0f, 40.0f, 5.0f}, {-4.5f, -4.5f, 2.0f}};
  for (const auto& d : discs) {
    std::vector<uint32_t> pixels(21 * 21, 0x00000028);
    drawDisc(pixels.data(), 21 * 4, 21, 21, d[0], d[1], d[2], 0x00FFFFFF);
    for (uint32_t p : pixels) ASSERT_EQ(p, 0x00000028u) << d[0] << "," << d[1];
  }
}

TEST(DrawDisc, CutAtTheBufferEdgeNotBeyond) {
  // A 10 x 10 window at (5, 5) of a 20 x 20 image, addressed with the image's pitch: a disc at
  // the window's corner may only change pixels inside the window.
  std::vector<uint32_t> image(20 * 20, 0x00000028);
  uint32_t* window = image.data() + 5 * 20 + 5;
  drawDisc(window, 20 * 4, 10, 10, 1.0f, 1.0f, 3.0f, 0x000000C8);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      uint32_t p = image[y * 20 + x];
      bool inside = x >= 5 && x < 15 && y >= 5 && y < 15;
      if (!inside) {
        ASSERT_EQ(p, 0x28u) << x << "," << y;
        continue;
      }
      int dx = x - 5 - 1, dy = y - 5 - 1, d = dx * dx + dy * dy;
      uint32_t expected = d < 4 ? 0xC8u
                        : d < 16 ? uint32_t((200 * (256 - ((((d - 4) * 4096) * 341) >> 16)) +
                                             40 * ((((d - 4) * 4096) * 341) >> 16)) >> 8)
                                 : 0x28u;
      ASSERT_EQ(p, expected) << x << "," << y;
    }
  }
}

// Converted to integers, these would be undefined (the sanitizer build stops on it); they are
// refused instead. The largest radius allowed is drawn, its farthest sums included.
TEST(DrawDisc, NonFiniteOrOversizedInputDrawsNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float discs[][3] = {
      {nan, 10.0f, 3.0f},   {10.0f, nan, 3.0f},    {10.0f, 10.0f, nan},
      {inf, 10.0f, 3.0f},   {10.0f, -inf, 3.0f},   {10.0f, 10.0f, inf},
      {10.0f, 10.0f, -inf}, {10.0f, 10.0f, 500.5f}, {10.0f, 10.0f, -501.0f},
      {10.0f, 10.0f, 8e6f}, {-3e9f, 10.0f, 3.0f},  {10.0f, 1e10f, 3.0f},
  };
  for (const auto& d : discs) {
    std::vector<uint32_t> pixels(21 * 21, 0x00000028);
    drawDisc(pixels.data(), 21 * 4, 21, 21, d[0], d[1], d[2], 0x00C80000);
    EXPECT_EQ(pixels, std::vector<uint32_t>(21 * 21, 0x00000028))
        << d[0] << ", " << d[1] << " radius " << d[2];
  }
  std::vector<uint32_t> big = discAtCentre(kMaxDiscRadius, 0x00C80000, 0x00000028);
  EXPECT_EQ(big, std::vector<uint32_t>(21 * 21, 0x00C80000));
  // The whole box in the buffer: its corners are the farthest from the centre.
  constexpr int kSide = 1010;
  std::vector<uint32_t> whole(kSide * kSide, 0x00000028);
  drawDisc(whole.data(), kSide * 4, kSide, kSide, 505.0f, 505.0f, kMaxDiscRadius, 0x00C80000);
  EXPECT_EQ(whole[5 * kSide + 5], 0x00000028u);
  EXPECT_EQ(whole[505 * kSide + 10], 0x00C80000u);
  EXPECT_EQ(whole[kSide * kSide - 1], 0x00000028u);
}

// The box runs from floor(c - r) to ceil(c + r) + 1, cut to the buffer: exact integers, values
// just off them and negative extents, where truncation and floor part.
TEST(PlanDisc, BoxIsTheFloorAndCeilingOfTheExtentCutToTheBuffer) {
  struct Case {
    float cx, cy, r;
    bool drawn;
    int32_t x0, x1, y0, y1;
  };
  const Case cases[] = {
      {10.0f, 20.0f, 3.0f, true, 7, 14, 17, 24},
      {10.5f, 20.25f, 2.0f, true, 8, 14, 18, 24},
      {10.0001f, 9.9999f, 3.0f, true, 7, 15, 6, 14},
      {-2.5f, -0.75f, 3.0f, true, 0, 2, 0, 4},     // floor(-5.5) = -6 and floor(-3.75) = -4, cut
      {-3.5f, 50.0f, 2.0f, true, 0, 0, 48, 53},    // ceil(-1.5) + 1 = 0: an empty box
      {-4.0f, 50.0f, 2.0f, false, 0, 0, 0, 0},     // ceil(-2) + 1 = -1: nothing
      {98.5f, 102.0f, 3.0f, true, 95, 100, 99, 100},
      {50.0f, 101.0f, 0.5f, false, 0, 0, 0, 0},    // floor(100.5) = 100: below the buffer
  };
  for (const Case& c : cases) {
    DiscRaster disc;
    ASSERT_EQ(planDisc(100, 100, c.cx, c.cy, c.r, 0, &disc), c.drawn) << c.cx << "," << c.cy;
    if (!c.drawn) continue;
    EXPECT_EQ(disc.x0, c.x0) << c.cx << "," << c.cy;
    EXPECT_EQ(disc.x1, c.x1) << c.cx << "," << c.cy;
    EXPECT_EQ(disc.y0, c.y0) << c.cx << "," << c.cy;
    EXPECT_EQ(disc.y1, c.y1) << c.cx << "," << c.cy;
  }
}

// Planned four at a time in lanes against the plain form, bit for bit: random discs on and off a
// small and a picture-sized buffer, whole and half centres, radii from 0 (and below) to past the
// limit, and the values that must be refused.
TEST(PlanDiscs, LanesGiveThePlainFormsPlans) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float special[] = {nan, inf, -inf, 500.0f, 500.5f, -501.0f, 0.0f, -0.0f, 1.0f, 16777215.0f};
  uint32_t state = 2024;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  auto uniform = [&](float lo, float hi) {
    return lo + (hi - lo) * float(next() >> 8) / 16777216.0f;
  };
  constexpr int kCount = 4003;  // not a whole number of lane groups
  static float cx[kCount], cy[kCount], radius[kCount];
  for (int i = 0; i < kCount; ++i) {
    radius[i] = next() % 3 == 0 ? uniform(0.0f, 4.0f) : uniform(-2.0f, 520.0f);
    cx[i] = uniform(-radius[i] - 50, 700.0f + radius[i]);
    cy[i] = uniform(-radius[i] - 50, 370.0f + radius[i]);
    if (next() % 5 == 0) cx[i] = float(int(cx[i]));
    if (next() % 5 == 0) cy[i] = float(int(cy[i])) + 0.5f;
    if (next() % 16 == 0) {
      float* which = next() % 3 == 0 ? cx : next() % 2 ? cy : radius;
      which[i] = special[next() % 10];
    }
  }
  int drawnCount = 0;
  for (const auto& size : {std::pair<int32_t, int32_t>{640, 320}, {21, 13}}) {
    static DiscRaster plain[kCount], lanes[kCount];
    static bool plainDrawn[kCount], lanesDrawn[kCount];
    planDiscs(size.first, size.second, cx, cy, radius, kCount, 0x00C0FFEE, plain, plainDrawn, true);
    planDiscs(size.first, size.second, cx, cy, radius, kCount, 0x00C0FFEE, lanes, lanesDrawn);
    for (int i = 0; i < kCount; ++i) {
      ASSERT_EQ(lanesDrawn[i], plainDrawn[i])
          << i << ": " << cx[i] << "," << cy[i] << " r " << radius[i];
      if (!plainDrawn[i]) continue;
      ++drawnCount;
      ASSERT_EQ(std::memcmp(&lanes[i], &plain[i], sizeof(DiscRaster)), 0)
          << i << ": " << cx[i] << "," << cy[i] << " r " << radius[i];
    }
  }
  EXPECT_GT(drawnCount, 2000);
}
