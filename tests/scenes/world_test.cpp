// World scene: the pulse and the poem windows, the streak centre's steps with the music rows, the
// spin's update, and the faded-out layer.
#include <gtest/gtest.h>

#include <cmath>

#include "opening_world_setup.h"

namespace {

constexpr double kPi = 3.141592653589793;

class WorldScene : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setUpOpeningAndWorld(); }
  ScenePicture picture;
};

}  // namespace

TEST(WorldPulse, RisesAndFallsOnlyInsideItsWindow) {
  const float cases[][2] = {{-0.1f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.5f}, {0.5f, 1.0f},
                            {0.75f, 0.5f}, {1.0f, 0.0f}, {1.01f, 0.0f}, {7.0f, 0.0f}};
  for (const auto& c : cases) EXPECT_NEAR(smoothPulse(c[0]), c[1], 1e-6) << c[0];
}

TEST(WorldPoem, LinesSlideAndFadeOneAfterAnother) {
  struct Case {
    int line;
    float progress;
    int32_t x, y;
    float weight;
  } cases[] = {
      {0, 0.0f, 20, 180, 0.0f},      {0, 1.0f / 3, 20, 196, 1.0f},   {0, 2.0f / 3, 20, 213, 0.0f},
      {1, 1.0f / 6, 8, 230, 0.0f},   {1, 0.5f, 25, 230, 1.0f},       {1, 5.0f / 6, 41, 230, 0.0f},
      {2, 1.0f / 3, 60, 273, 0.0f},  {2, 2.0f / 3, 60, 256, 1.0f},   {2, 1.0f, 60, 240, 0.0f},
  };
  for (const Case& c : cases) {
    PoemPlacement place = poemPlacement(c.line, c.progress);
    EXPECT_EQ(place.x, c.x) << c.line << " at " << c.progress;
    EXPECT_EQ(place.y, c.y) << c.line << " at " << c.progress;
    EXPECT_NEAR(place.weight, c.weight, 1e-5) << c.line << " at " << c.progress;
  }
  // Each line is seen only inside its window: A [0, 2/3], B [1/6, 5/6], C [1/3, 1].
  const float windows[3][2] = {{0.0f, 2.0f / 3}, {1.0f / 6, 5.0f / 6}, {1.0f / 3, 1.0f}};
  for (int line = 0; line < 3; ++line)
    for (int i = 0; i <= 100; ++i) {
      float p = i / 100.0f;
      bool inside = p > windows[line][0] + 1e-3f && p < windows[line][1] - 1e-3f;
      bool outside = p < windows[line][0] - 1e-3f || p > windows[line][1] + 1e-3f;
      float weight = poemPlacement(line, p).weight;
      if (inside) {
        EXPECT_GT(weight, 0.0f) << line << " at " << p;
      }
      if (outside) {
        EXPECT_EQ(weight, 0.0f) << line << " at " << p;
      }
    }
}

TEST(WorldStreak, CentreStepsEveryEightRows) {
  // n = (row / 8) * 2 turns the angle by n * pi / 3 from the spin, sine for x and cosine for y.
  struct Case {
    int32_t row;
    int n;
  } cases[] = {{0, 0}, {7, 0}, {8, 2}, {15, 2}, {16, 4}, {23, 4}, {24, 6}, {63, 14}};
  for (double spin : {0.0, 1.0}) {
    for (const Case& c : cases) {
      Vec2 centre = streakCentre(c.row, 60.0f, spin);
      double a = c.n * kPi / 3 + spin;
      EXPECT_NEAR(centre.x, 320 + 60 * std::sin(a), 1e-3) << c.row;
      EXPECT_NEAR(centre.y, 160 + 60 * std::cos(a), 1e-3) << c.row;
    }
  }
  Vec2 first = streakCentre(0, 60.0f, 0.0);
  EXPECT_FLOAT_EQ(first.x, 320.0f);
  EXPECT_FLOAT_EQ(first.y, 220.0f);
}

TEST(WorldSpin, TurnsSteadilyWithABurstAndStillWhenNoTimePasses) {
  for (double spin : {0.0, 1.5, 6.2}) {
    for (float t : {0.0f, 0.3f, 2.0f, 6.5f, 17.0f}) EXPECT_EQ(advanceOrbitSpin(spin, t, 0.0f), spin);
  }
  // Outside the burst: 0.5 rad/s only.
  EXPECT_NEAR(advanceOrbitSpin(1.0, 2.0f, 0.01f), 1.005, 1e-7);
  // At the burst's peak (5t = pi / 2): another 5 rad/s.
  EXPECT_NEAR(advanceOrbitSpin(1.0, float(kPi / 10), 0.01f), 1.055, 1e-6);
  // The burst comes back every 2 pi s of runTime.
  EXPECT_NEAR(advanceOrbitSpin(1.0, float(2 * kPi + kPi / 10), 0.01f), 1.055, 1e-5);
  // Kept in [0, 2 pi).
  double wrapped = advanceOrbitSpin(2 * kPi - 0.001, 2.0f, 0.01f);
  EXPECT_NEAR(wrapped, 0.004, 1e-6);
}

TEST_F(WorldScene, StandsStillWhenNoTimePasses) {
  double spin = orbitSpin;
  drawOrbitLayer(&picture.image, 3.0f, 0.0f, 1.0f);
  EXPECT_EQ(orbitSpin, spin);
  drawOrbitLayer(&picture.image, 3.0f, 0.02f, 1.0f);
  EXPECT_NE(orbitSpin, spin);
}

// Fade 0: discs and dots are drawn black and the balls at the renderer's floor colour (5, 5, 5),
// in the ball column on the right.
TEST_F(WorldScene, FadedOutLayerLeavesOnlyDimBalls) {
  clearImage(&picture.image, 0);
  drawOrbitLayer(&picture.image, 1.0f, 0.0f, 0.0f);
  int dim = 0, other = 0, dimLeft = 0;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 640; ++x) {
      uint32_t p = picture.at(x, y);
      if (p == 0x050505u) {
        ++dim;
        dimLeft += x < 440;
      } else if (p != 0) {
        ++other;
      }
    }
  EXPECT_GT(dim, 1000);
  EXPECT_EQ(dimLeft, 0);
  EXPECT_EQ(other, 0);
}

// Full fade in the middle rows: grey discs around the centre, green dots, bright ball shells.
TEST_F(WorldScene, FullLayerDrawsDiscsDotsAndBalls) {
  clearImage(&picture.image, 0);
  drawOrbitLayer(&picture.image, 3.0f, 0.0f, 1.0f);
  // A dot's olive core: (96, 128, 64) at full fade, on the path's top key (320, 80) region.
  int olive = 0, bright = 0;
  for (int i = 0; i < 640 * 320; ++i) {
    olive += picture.image.pixels[i] == 0x608040u;
    bright += (picture.image.pixels[i] & 255) > 200;
  }
  EXPECT_GT(olive, 500);
  EXPECT_GT(bright, 2000);
}

// Every 0.5 s the dots' parameter wraps from just below one spacing back to 0: each dot then takes
// over the place (and, through w, the size) its predecessor had, so the chain glides on unbroken.
TEST_F(WorldScene, DotsTakeOverTheirNeighboursPlacesWhenTheParameterWraps) {
  drawOrbitLayer(&picture.image, 0.4999f, 0.0f, 1.0f);
  Vec3 before[kPathDots];
  for (int k = 0; k < kPathDots; ++k) before[k] = pathPoints[k];
  drawOrbitLayer(&picture.image, 0.5f, 0.0f, 1.0f);
  for (int k = 0; k + 1 < kPathDots; ++k) {
    EXPECT_NEAR(pathPoints[k + 1].x, before[k].x, 0.1f) << k;
    EXPECT_NEAR(pathPoints[k + 1].y, before[k].y, 0.1f) << k;
  }
  // The first dot takes the last one's place, one lap on.
  EXPECT_NEAR(pathPoints[0].x, before[kPathDots - 1].x, 0.1f);
  EXPECT_NEAR(pathPoints[0].y, before[kPathDots - 1].y, 0.1f);
}
