// Trees and tower scene: set-up draws, levels by variant, the story window, the flash.
#include "scenes/trees_tower.h"

#include <gtest/gtest.h>

#include <cmath>

#include "trees_support.h"

namespace {

class TreeScene : public ::testing::Test {
 protected:
  // Nothing else in this process draws from the noise counter first, as in the demo.
  static void SetUpTestSuite() {
    buildSceneFont();
    setupTreeScene();
  }
};

TEST_F(TreeScene, SetUpDrawsTheTreeLengthsFromTheStartOfTheNoiseSequence) {
  const float expected[kTreeCount][2] = {{-0.042269f, 0.716044f}, {0.087864f, 0.643059f},
                                         {-0.121958f, 0.745130f}, {-0.111691f, 0.682301f},
                                         {0.078710f, 0.714618f},  {0.109291f, 0.802126f}};
  for (int n = 0; n < kTreeCount; ++n) {
    const Tree& tree = trees[n];
    EXPECT_NEAR(tree.lengthSpread, expected[n][0], 1e-6f) << n;
    EXPECT_NEAR(tree.lengthFactor, expected[n][1], 1e-6f) << n;
    EXPECT_EQ(tree.depth, n == 0 ? 7 : 6);
    EXPECT_TRUE(tree.branching == 2 || tree.branching == 3) << n;
    const int counts[2][2] = {{127, 1093}, {255, 3280}};
    EXPECT_EQ(tree.nodeCount, counts[n == 0][tree.branching - 2]) << n;
    EXPECT_EQ(tree.screenX, 320.0f);
    EXPECT_EQ(tree.screenY, 240.0f);
  }
  for (const Image& line : storyImages) {
    EXPECT_GT(line.width, 0);
    EXPECT_LE(line.width, 640);
  }
}

TEST_F(TreeScene, LevelsByVariant) {
  struct Case {
    int variant;
    float progress, treeFade, towerFade, flash;
  } cases[] = {
      {0, 0.0f, 0.0f, 0.0f, 0.0f},
      {0, 0.25f, 0.25f, 0.5f, 0.0f},
      {0, 0.8f, 0.8f, 1.0f, 0.0f},
      {1, 0.3f, 1.0f, 1.0f, 0.0f},
      {2, 0.0f, 1.0f, 1.0f, 0.0f},
      {2, 0.5f, 0.0f, 0.5f, std::pow(0.5f, 20.0f)},
      {2, 1.0f, 0.0f, 0.0f, 1.0f},
      // A frame that crosses several row ends sees progress above 1: the levels follow their
      // formulas out of 0..1 but for the two that are clamped.
      {0, 1.3f, 1.3f, 1.0f, 0.0f},
      {2, 1.2f, 0.0f, -0.2f, std::pow(1.2f, 20.0f)},
  };
  for (const Case& c : cases) {
    const TreeLevels level = treeLevels(c.variant, c.progress);
    EXPECT_FLOAT_EQ(level.treeFade, c.treeFade) << c.variant << " " << c.progress;
    EXPECT_FLOAT_EQ(level.towerFade, c.towerFade) << c.variant << " " << c.progress;
    EXPECT_FLOAT_EQ(level.flash, c.flash) << c.variant << " " << c.progress;
  }
  // The trees go when the flash passes 0.1, at progress 0.891.
  EXPECT_LT(treeLevels(2, 0.89f).flash, 0.1f);
  EXPECT_GT(treeLevels(2, 0.892f).flash, 0.1f);
}

TEST_F(TreeScene, StoryWindowRisesAndFallsOverFourSeconds) {
  const struct {
    float x, weight;
  } cases[] = {{-0.01f, 0.0f}, {0.0f, 0.0f}, {1.0f, 0.5f},
               {2.0f, 1.0f},   {3.0f, 0.5f}, {4.01f, 0.0f}};
  for (const auto& c : cases) EXPECT_NEAR(textWindow(c.x), c.weight, 1e-6f) << c.x;
  EXPECT_NEAR(textWindow(4.0f), 0.0f, 1e-6f);
  // At most one line shows at a time, and none from runTime 16 on.
  for (float t = 0.0f; t < 20.0f; t += 0.05f) {
    int showing = 0;
    for (int k = 0; k < kStoryLines; ++k) showing += textWindow(t - 4 * k) > 1e-6f;
    EXPECT_LE(showing, 1) << t;
    if (t > 16.0f) {
      EXPECT_EQ(showing, 0) << t;
    }
  }
}

TEST_F(TreeScene, FlashEndsTheLastRowInWhite) {
  Image picture;
  allocateMarkedPicture(&picture);
  treeScene(&picture, 68.52f, 17.11f, 1.0f, 0.016f, 2);
  for (int n = 0; n < 640 * 320; ++n) ASSERT_EQ(picture.pixels[n], 0xFFFFFFu) << n;
}

TEST_F(TreeScene, EveryVariantDrawsInsideThePicture) {
  // Row 10 to 12 at a few frames each: the per-tree viewports reach past the picture, the drawing
  // must not, and the fourth byte stays 0.
  const struct {
    int variant;
    float start, duration;
  } rows[] = {{0, 51.41f, 4.29f}, {1, 55.70f, 8.54f}, {2, 64.24f, 4.28f}};
  Image picture;
  allocateMarkedPicture(&picture);
  for (const auto& row : rows) {
    for (float progress : {0.0f, 0.3f, 0.7f, 0.95f}) {
      const float time = row.start + progress * row.duration;
      treeScene(&picture, time, time - 51.41f, progress, 0.016f, row.variant);
      ASSERT_TRUE(slackBeyondFirstRowIntact(picture)) << row.variant << " " << progress;
      int fourth = 0;
      for (int n = 0; n < 640 * 320; ++n) fourth += (picture.pixels[n] >> 24) != 0;
      EXPECT_EQ(fourth, 0);
    }
  }
}

}  // namespace
