// The dented ball scene: the repeller displacement, the smear windows and their noise draws, the
// scan-line runs and the greetings' fade-in.
#include "scenes/dented_ball.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "finale_support.h"
#include "gfx2d/noise.h"

namespace {

constexpr uint32_t kBackground = 0x002200;
uint32_t dash(int x) { return (x & 16) ? 0x006400 : 0x004400; }

class DentedBall : public testing::Test {
 protected:
  void SetUp() override { setUpFinaleScenes(); }
  ScenePicture picture;
};

TEST(RepelVertices, CountsOfZeroOrLessTouchNothingAndNoRepellersCopy) {
  const Vec3 source[3] = {{1, 2, 3}, {-0.0f, 5, -7}, {100, 0, 0}};
  const Repeller one[1] = {{0, 0, 0, -3000}};
  for (int32_t count : {0, -1}) {
    Vec3 destination[3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    repelVertices(source, destination, count, one, 1);
    for (const Vec3& d : destination) EXPECT_TRUE(d.x == 9 && d.y == 9 && d.z == 9) << "count " << count;
  }
  Vec3 destination[3];
  repelVertices(source, destination, 3, one, 0);
  EXPECT_EQ(std::memcmp(destination, source, sizeof source), 0);
}

TEST(RepelVertices, PushPeaksAtTheSofteningDistanceAndRepellersAdd) {
  const float d = std::sqrt(800.0f);
  const Vec3 source[1] = {{0, 0, 0}};
  Vec3 destination[1];
  // A negative strength pushes away from the repeller: -3000 * d / (d^2 + 800) = -53.03 along x.
  const Repeller ahead[1] = {{d, 0, 0, -3000}};
  repelVertices(source, destination, 1, ahead, 1);
  EXPECT_NEAR(destination[0].x, -3000 * d / 1600, 1e-3f);
  EXPECT_EQ(destination[0].y, 0.0f);
  EXPECT_EQ(destination[0].z, 0.0f);
  // Two equal repellers on opposite sides cancel; a positive strength pulls.
  const Repeller opposite[2] = {{d, 0, 0, -3000}, {-d, 0, 0, -3000}};
  repelVertices(source, destination, 1, opposite, 2);
  EXPECT_NEAR(destination[0].x, 0.0f, 1e-4f);
  const Repeller pulls[2] = {{0, 10, 0, 500}, {0, 0, 20, 700}};
  repelVertices(source, destination, 1, pulls, 2);
  EXPECT_NEAR(destination[0].y, 500 * 10 / 900.0f, 1e-4f);
  EXPECT_NEAR(destination[0].z, 700 * 20 / 1200.0f, 1e-4f);
}

TEST(SmearFlags, WindowsOfAQuarterSecondEvery5Point1AndEvery3Point5Seconds) {
  const struct {
    float runTime;
    bool vertical, horizontal;
  } cases[] = {
      {0.0f, true, true},    {0.2f, true, true},     {0.3f, false, false}, {3.6f, false, true},
      {3.8f, false, false},  {5.2f, true, false},    {5.4f, false, false}, {7.1f, false, true},
      {7.3f, false, false},  {10.3f, true, false},   {10.6f, false, true}, {10.8f, false, false},
      {14.1f, false, true},  {15.4f, true, false},   {15.6f, false, false}, {17.0f, false, false},
  };
  for (const auto& c : cases) {
    SmearFlags flags = smearFlags(c.runTime);
    EXPECT_EQ(flags.vertical, c.vertical) << c.runTime << " s";
    EXPECT_EQ(flags.horizontal, c.horizontal) << c.runTime << " s";
  }
}

TEST(GreetingWeight, NoneBeforeHalfASecondAllFromFivePoint75) {
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(greetingWeight(i, 0.0f), 0.0f) << i;
    EXPECT_EQ(greetingWeight(i, 0.5f), 0.0f) << i;
    EXPECT_NEAR(greetingWeight(i, 5.75f), 1.0f, 1e-6f) << i;
    EXPECT_EQ(greetingWeight(i, 17.0f), 1.0f) << i;
  }
  // Entry 2m fades in over m + 0.5 .. m + 1.5 s, entry 2m + 1 a quarter second later.
  EXPECT_NEAR(greetingWeight(4, 3.0f), 0.5f, 1e-6f);
  EXPECT_NEAR(greetingWeight(5, 3.25f), 0.5f, 1e-6f);
  EXPECT_EQ(greetingWeight(5, 2.75f), 0.0f);
}

TEST(ScanLines, ARowTheBallDoesNotTouchIsDashedWholeAndOnlyScanRowsChange) {
  ScenePicture picture;
  clearImage(&picture.image, kBackground);
  drawScanLines(&picture.image);
  for (int y = 0; y < 320; ++y) {
    const bool scanRow = y >= 16 && (y - 16) % 32 == 0;
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(picture.at(x, y), scanRow ? dash(x) : kBackground) << x << ", " << y;
  }
}

TEST(ScanLines, RunsStopThirtyTwoPixelsShortOfAnythingButTheExactBackground) {
  const struct {
    const char* what;
    int x, y;
    uint32_t value;
    int row;
    int leftEnd;     // the run from the left paints 0 .. leftEnd - 1
    int rightStart;  // the run from the right paints rightStart .. 639
  } cases[] = {
      {"ball-grey pixel", 300, 48, 0x888888, 48, 268, 333},
      {"faintly smeared pixel", 400, 80, 0x002201, 80, 368, 433},
      {"fourth byte set", 100, 112, 0x01002200, 112, 68, 133},
      // Memory order: near the right edge the look-ahead is the start of the next row, and the run
      // from the right then stops at once on the painted dashes.
      {"next row's start", 5, 145, 0x888888, 144, 613, 640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScenePicture picture;
    clearImage(&picture.image, kBackground);
    picture.image.pixels[c.y * 640 + c.x] = c.value;
    drawScanLines(&picture.image);
    for (int x = 0; x < 640; ++x) {
      uint32_t expected = (x < c.leftEnd || x >= c.rightStart) ? dash(x) : kBackground;
      if (c.y == c.row && x == c.x) expected = c.value;
      ASSERT_EQ(picture.at(x, c.row), expected) << "x " << x;
    }
  }
}

TEST_F(DentedBall, WithAllStrengthsZeroTheBallIsThePlainGeosphere) {
  Repeller saved[kBlobRepellerCount];
  std::memcpy(saved, blobRepellers, sizeof saved);
  for (Repeller& r : blobRepellers) r.strength = 0;
  blobScene(&picture.image, 115.0f, 8.0f, 0.47f, 0.016f, 0);
  std::memcpy(blobRepellers, saved, sizeof saved);
  ASSERT_EQ(blobMesh->vertexCount, 1026);
  EXPECT_EQ(std::memcmp(blobMesh->vertices, blobRestMesh->vertices, 1026 * sizeof(Vec3)), 0);
}

TEST_F(DentedBall, RepellersCircleAtRadius120AndDentTheClone) {
  blobScene(&picture.image, 115.0f, 8.0f, 0.47f, 0.016f, 0);
  const float strengths[4] = {-3000, -3000, -2000, -2000};
  for (int k = 0; k < 4; ++k) {
    const Repeller& r = blobRepellers[k];
    EXPECT_NEAR(std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z), 120.0f, 1e-3f) << k;
    EXPECT_EQ(r.strength, strengths[k]) << k;
  }
  // The clone is dented and bulged by tens of units; the rest shape is untouched.
  float largest = 0;
  for (int32_t i = 0; i < 1026; ++i) {
    ASSERT_NEAR(vec3Length(blobRestMesh->vertices[i]), 100.0f, 0.05f) << "rest vertex " << i;
    largest = std::max(largest, vec3Length(vec3Sub(blobMesh->vertices[i], blobRestMesh->vertices[i])));
  }
  EXPECT_GT(largest, 20.0f);
}

TEST_F(DentedBall, BothSmearsDrawThreeTintsEachInTheFirstQuarterSecondOnly) {
  // One process per test file: the counter behind noiseNext is ours. Find where it stands.
  double first = noiseNext();
  int counter = -1;
  for (int n = 0; n < 100000 && counter < 0; ++n)
    if (noiseHash(n) == first) counter = n + 1;
  ASSERT_GE(counter, 0);
  blobScene(&picture.image, 108.03f, 1.0f, 0.06f, 0.016f, 0);
  EXPECT_EQ(noiseNext(), noiseHash(counter));
  blobScene(&picture.image, 107.03f, 0.0f, 0.0f, 0.016f, 0);
  EXPECT_EQ(noiseNext(), noiseHash(counter + 1 + 6));
  blobScene(&picture.image, 110.63f, 3.6f, 0.21f, 0.016f, 0);
  EXPECT_EQ(noiseNext(), noiseHash(counter + 2 + 9));
}

TEST_F(DentedBall, GreetingsAppearInTheLeftColumnOnlyOnceFadedIn) {
  // The ball never reaches the left column (x 10 .. 140), so red there comes from the text alone.
  auto leftColumnRed = [&](int row) {
    uint32_t most = 0;
    for (int y = 16 + 64 * row; y < 16 + 64 * row + greetingImages[2 * row].height; ++y)
      for (int x = 10; x < 10 + greetingImages[2 * row].width; ++x) most = std::max(most, picture.at(x, y) >> 16);
    return most;
  };
  blobScene(&picture.image, 107.43f, 0.4f, 0.02f, 0.016f, 0);
  for (int row = 0; row < 5; ++row) EXPECT_EQ(leftColumnRed(row), 0u) << "row " << row;
  blobScene(&picture.image, 113.03f, 6.0f, 0.35f, 0.016f, 0);
  for (int row = 0; row < 5; ++row) EXPECT_GT(leftColumnRed(row), 150u) << "row " << row;
}

TEST_F(DentedBall, ScanLinesStopShortOfTheBallOnRowsItCrosses) {
  // At 0.4 s neither smear nor any greeting is drawn over the scan lines.
  blobScene(&picture.image, 107.43f, 0.4f, 0.02f, 0.016f, 0);
  for (int y : {16 + 32 * 3, 16 + 32 * 5, 16 + 32 * 7}) {
    int end = 0;
    while (end < 640 && picture.at(end, y) == dash(end)) ++end;
    ASSERT_GT(end, 100) << "row " << y;
    ASSERT_LT(end, 500) << "row " << y;
    // The run from the left stopped because the ball begins 32 pixels on; the gap is background.
    for (int x = end; x < end + 32; ++x) EXPECT_EQ(picture.at(x, y), kBackground) << x << ", " << y;
    EXPECT_NE(picture.at(end + 32, y), kBackground) << "row " << y;
  }
}

}  // namespace
