// The slab wave scene: the wave front's heights, the sinking ball, the caption and pair lines, and
// the opening flash.
#include "scenes/slab_wave.h"

#include <gtest/gtest.h>

#include <cmath>

#include "finale_support.h"

namespace {

constexpr float kPi = 3.14159265358979f;

class SlabWave : public testing::Test {
 protected:
  void SetUp() override { setUpFinaleScenes(); }
  ScenePicture picture;
};

TEST(SlabHeight, FieldIsFlatUntilTheFrontLeavesTheMiddleAtFourSeconds) {
  for (float runTime : {0.0f, 2.0f, 3.99f, 4.0f}) {
    float frontRadius = (runTime / 4 - 1) * 15;
    for (int u = 0; u < 10; ++u)
      for (int v = 0; v < 10; ++v)
        EXPECT_EQ(slabHeight(frontRadius, u, v), 0.0f) << runTime << " s, cell " << u << ", " << v;
  }
  // Just past four seconds only the middle cell has started to move.
  float frontRadius = (4.01f / 4 - 1) * 15;
  EXPECT_LT(slabHeight(frontRadius, 5, 5), -1.0f);
  EXPECT_EQ(slabHeight(frontRadius, 5, 6), 0.0f);
  EXPECT_EQ(slabHeight(frontRadius, 4, 4), 0.0f);
}

TEST(SlabHeight, BigDipThenSmallDipThenRestBehindTheFront) {
  // Cell (5, 5) is the front's centre, so its height behind the front is its height at e = radius.
  const struct {
    float frontRadius;
    int u, v;
    float expected;
  } cases[] = {
      {kPi / 2, 5, 5, -30.0f},                         // big dip at its deepest
      {kPi * 1.5f, 5, 5, 30.0f},                       // and its crest
      {kPi * 2.5f, 5, 5, -5.0f},                       // the small dip
      {kPi * 4.01f, 5, 5, 0.0f},                       // e in (4 pi, 7 pi): flat
      {kPi * 5.5f, 5, 5, 0.0f},
      {kPi * 6.99f, 5, 5, 0.0f},
      {kPi * 7.5f, 5, 5, -30.0f},                      // the pattern repeats after 7 pi
      {4 + kPi / 2, 5, 9, -30.0f},                     // four grid steps out, a quarter period in
      {0.25f, 5, 5, -30.0f * std::sin(0.5f)},          // within one step of the front: sqrt(h)
  };
  for (const auto& c : cases)
    EXPECT_NEAR(slabHeight(c.frontRadius, c.u, c.v), c.expected, 1e-3f)
        << "radius " << c.frontRadius << ", cell " << c.u << ", " << c.v;
}

TEST(RelationWindow, FadesInOverOneAndAHalfUnits) {
  const float cases[][2] = {{-0.5f, 0.0f}, {0.0f, 0.0f}, {0.75f, 0.5f}, {1.5f, 1.0f}, {1.6f, 1.0f}, {9.0f, 1.0f}};
  for (const auto& c : cases) EXPECT_NEAR(relationWindow(c[0]), c[1], 1e-6f) << c[0];
}

TEST(PairLines, ZeroWeightLinesAreSkippedAndTheOthersComeEveryTwoSeconds) {
  PairLine lines[7];
  // At 2 s line 1 has weight exactly 0 and is left out.
  EXPECT_EQ(visiblePairLines(0.0f, lines), 0);
  EXPECT_EQ(visiblePairLines(2.0f, lines), 0);
  ASSERT_EQ(visiblePairLines(2.5f, lines), 1);
  EXPECT_EQ(lines[0].index, 1);
  EXPECT_FLOAT_EQ(lines[0].weight, relationWindow(0.25f));
  // At 14 s line 7 is just at its start: six lines, the first five at full weight.
  ASSERT_EQ(visiblePairLines(14.0f, lines), 6);
  for (int n = 0; n < 6; ++n) {
    EXPECT_EQ(lines[n].index, n + 1);
    EXPECT_GT(lines[n].weight, 0.0f);
  }
  EXPECT_FLOAT_EQ(lines[4].weight, 1.0f);
  ASSERT_EQ(visiblePairLines(19.0f, lines), 7);
  for (int n = 0; n < 7; ++n) EXPECT_FLOAT_EQ(lines[n].weight, 1.0f) << n;
}

TEST(Caption, CrossesThePictureAndIsCentredAtFullWeightHalfway) {
  const int32_t width = 200;
  CaptionPlacement start = captionPlacement(0.0f, width);
  EXPECT_EQ(start.x, 0);
  EXPECT_EQ(start.weight, 0.0f);
  CaptionPlacement middle = captionPlacement(0.5f, width);
  EXPECT_EQ(middle.x, 220);
  EXPECT_NEAR(middle.weight, 1.0f, 1e-6f);
  CaptionPlacement end = captionPlacement(1.0f, width);
  EXPECT_EQ(end.x, 440);
  EXPECT_NEAR(end.weight, 0.0f, 1e-6f);
  // Odd leftover widths truncate toward zero.
  EXPECT_EQ(captionPlacement(0.5f, 201).x, 219);
}

TEST(OpeningFlash, WhiteAtTheStartAndGoneJustPastTwoPercent) {
  const struct {
    float progress;
    uint32_t level;
  } cases[] = {{0.0f, 255}, {0.01f, 31}, {0.02f, 2}, {0.0207f, 0}, {0.1f, 0}, {0.5f, 0}, {1.0f, 0}};
  for (const auto& c : cases) EXPECT_EQ(openingFlashLevel(c.progress), c.level) << c.progress;
}

TEST_F(SlabWave, FirstFrameIsWhite) {
  waveScene(&picture.image, 87.8f, 0.0f, 0.0f, 0.016f, 0);
  int notWhite = 0;
  for (int n = 0; n < 640 * 320; ++n) notWhite += picture.image.pixels[n] != 0xFFFFFF;
  EXPECT_EQ(notWhite, 0);
}

TEST_F(SlabWave, BallSinksAt25UnitsASecondAndHoversAt30From6Point8Seconds) {
  const float cases[][2] = {{0.0f, 200.0f}, {4.0f, 100.0f}, {6.8f, 30.0f}, {7.0f, 30.0f}, {19.2f, 30.0f}};
  for (const auto& c : cases) {
    waveScene(&picture.image, 87.8f + c[0], c[0], c[0] / 19.23f, 0.016f, 0);
    EXPECT_NEAR(jellyMesh->position.value.y, c[1], 1e-4f) << c[0] << " s";
  }
}

TEST_F(SlabWave, WobbleLeavesTheRestShapeAlone) {
  waveScene(&picture.image, 97.8f, 10.0f, 0.52f, 0.016f, 0);
  bool moved = false;
  for (int32_t i = 0; i < jellyRestMesh->vertexCount; ++i) {
    const Vec3& p = jellyRestMesh->vertices[i];
    ASSERT_NEAR(vec3Length(p), 40.0f, 0.05f) << "rest vertex " << i;
    const Vec3& q = jellyMesh->vertices[i];
    moved = moved || q.x != p.x || q.z != p.z;
    EXPECT_EQ(q.y, p.y) << "vertex " << i;
  }
  EXPECT_TRUE(moved);
  EXPECT_NE(jellyMesh->vertices, jellyRestMesh->vertices);
}

TEST_F(SlabWave, EveryFrameDrawsTheWholePicture) {
  // Poison the picture: a frame must overwrite every pixel, whatever was there before.
  for (float runTime : {1.0f, 9.0f, 18.0f}) {
    for (int n = 0; n < 640 * 320; ++n) picture.image.pixels[n] = 0xFF00FF00u;
    waveScene(&picture.image, 87.8f + runTime, runTime, runTime / 19.23f, 0.016f, 0);
    int stale = 0;
    for (int n = 0; n < 640 * 320; ++n) stale += picture.image.pixels[n] >> 24 != 0;
    EXPECT_EQ(stale, 0) << runTime << " s";
  }
}

}  // namespace
