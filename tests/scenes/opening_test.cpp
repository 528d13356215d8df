// Opening scene: the black start, the strip and title placements of the table, and rings opened
// by hidden points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine3d/camera.h"
#include "gfx2d/blit.h"
#include "opening_world_setup.h"

namespace {

class OpeningScene : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setUpOpeningAndWorld(); }
  ScenePicture picture;
};

const float kJustBelowOne = std::nextafter(1.0f, 0.0f);

}  // namespace

TEST_F(OpeningScene, StartsBlackAndEndsTheFirstRowWithStripesOnly) {
  tunnelScene(&picture.image, 0.0f, 0.0f, 0.0f, 0.0f, 0);
  int lit = 0;
  for (int i = 0; i < 640 * 320; ++i) lit += picture.image.pixels[i] != 0;
  EXPECT_EQ(lit, 0);

  // Near the row's end only the stripes: every row one grey, and most rows lit.
  tunnelScene(&picture.image, 4.2f, 4.2f, 0.98f, 0.016f, 0);
  int litRows = 0;
  for (int y = 0; y < 320; ++y) {
    uint32_t first = picture.at(0, y);
    EXPECT_EQ(first, (first & 255) * 0x010101u) << y;
    int differing = 0;
    for (int x = 0; x < 640; ++x) differing += picture.at(x, y) != first;
    EXPECT_EQ(differing, 0) << y;
    litRows += first != 0;
  }
  EXPECT_GT(litRows, 160);
}

TEST_F(OpeningScene, SideStripsSwingInFromOffPictureToRest) {
  TunnelOverlay o[kMaxTunnelOverlays];
  ASSERT_EQ(tunnelOverlays(2, 0.0f, o), 2);
  EXPECT_EQ(o[0].x, -130);
  EXPECT_EQ(o[0].width, 110);
  EXPECT_EQ(o[1].x, 660);
  EXPECT_EQ(o[1].sourceX, 380);
  // Wholly off the picture: even at full weight the clipped blits draw nothing.
  clearImage(&picture.image, 0);
  for (int i = 0; i < 2; ++i)
    blitAddScaled(o[i].image, &picture.image, o[i].sourceX, 0, o[i].x, o[i].y, o[i].width,
                  o[i].image->height, 1.0f);
  int lit = 0;
  for (int i = 0; i < 640 * 320; ++i) lit += picture.image.pixels[i] != 0;
  EXPECT_EQ(lit, 0);

  // The overshoot, then rest at the row's end where the next row takes over without a jump.
  ASSERT_EQ(tunnelOverlays(2, 0.6916f, o), 2);
  EXPECT_EQ(o[0].x, 132);
  EXPECT_EQ(o[1].x, 398);
  ASSERT_EQ(tunnelOverlays(2, kJustBelowOne, o), 2);
  EXPECT_EQ(o[0].x, 70);
  EXPECT_EQ(o[1].x, 459);
  TunnelOverlay next[kMaxTunnelOverlays];
  ASSERT_EQ(tunnelOverlays(3, 0.0f, next), 3);
  EXPECT_EQ(next[0].x, 70);
  EXPECT_EQ(next[1].x, 459);
  EXPECT_FALSE(next[0].scaled);
}

TEST_F(OpeningScene, MiddleStripAndTitleReachFullWeightHalfwayThenAllFadeTogether) {
  struct Case {
    int32_t variant;
    float progress;
    int count;
    float middleWeight, titleWeight;
  } cases[] = {
      {0, 0.5f, 0, 0, 0},      {1, 0.5f, 0, 0, 0},     {3, 0.25f, 3, 0.5f, 0},
      {3, 0.5f, 3, 1.0f, 0},   {3, 0.9f, 3, 1.0f, 0},  {4, 0.25f, 4, 1.0f, 0.5f},
      {4, 0.75f, 4, 1.0f, 1},  {5, 0.25f, 4, 0.75f, 0.75f}, {6, 0.5f, 0, 0, 0},
      {-1, 0.5f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TunnelOverlay o[kMaxTunnelOverlays];
    int n = tunnelOverlays(c.variant, c.progress, o);
    ASSERT_EQ(n, c.count) << c.variant;
    if (n >= 3) {
      EXPECT_EQ(o[2].x, 180);
      EXPECT_EQ(o[2].sourceX, 110);
      EXPECT_EQ(o[2].width, 270);
      EXPECT_FLOAT_EQ(o[2].scaled ? o[2].weight : 1.0f, c.middleWeight) << c.variant;
    }
    if (n == 4) {
      EXPECT_EQ(o[3].image, &titleImage);
      EXPECT_EQ(o[3].y, 280);
      EXPECT_FLOAT_EQ(o[3].weight, c.titleWeight) << c.variant;
    }
  }
}

TEST_F(OpeningScene, TitleIsCentredRoundingTowardZero) {
  const int32_t cases[][2] = {{100, 270}, {101, 269}, {640, 0}, {641, 0}, {643, -1}, {700, -30}};
  for (const auto& c : cases) EXPECT_EQ(titleX(c[0]), c[1]) << c[0];
  // The real title: the text's width plus 25 pixels between each of its 16 characters.
  EXPECT_EQ(titleImage.width, font.textWidth("[velmora-trax00]") + 25 * 15);
  EXPECT_EQ(titleImage.height, font.glyphHeight);
}

// A ring of 30 points with points 10 and 11 behind the camera and point 20 at depth exactly 1:
// those get no dot and no line joins them to their neighbours; the wrap from 29 to 0 is joined.
TEST_F(OpeningScene, HiddenRingPointsOpenTheRing) {
  TunnelPoint ring[kTunnelRingPoints];
  const double step = 2.0 * 3.141592653589793 / kTunnelRingPoints;
  for (int j = 0; j < kTunnelRingPoints; ++j)
    ring[j] = TunnelPoint{float(320 + 100 * std::cos(j * step)),
                          float(160 + 100 * std::sin(j * step)), 0.005f};  // dots of radius 2
  ring[10] = TunnelPoint{0.0f, 0.0f, 666.0f};
  ring[11] = TunnelPoint{0.0f, 0.0f, 666.0f};
  ring[20].w = 1.0f;
  clearImage(&picture.image, 0);
  drawTunnelRing(&picture.image, ring, 0xFFFFFF);
  auto midpointLit = [&](int a, int b) {
    (void)b;  // b is a's successor; the chord's midpoint lies at angle (a + 0.5) steps
    double angle = (a + 0.5) * step;
    // The chord's midpoint, a little inside the circle.
    int x = int(std::lround(320 + 100 * std::cos(step / 2) * std::cos(angle)));
    int y = int(std::lround(160 + 100 * std::cos(step / 2) * std::sin(angle)));
    uint32_t around = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) around |= picture.at(x + dx, y + dy);
    return around != 0;
  };
  EXPECT_TRUE(midpointLit(8, 9));
  EXPECT_TRUE(midpointLit(12, 13));
  EXPECT_TRUE(midpointLit(29, 0));
  EXPECT_FALSE(midpointLit(9, 10));
  EXPECT_FALSE(midpointLit(10, 11));
  EXPECT_FALSE(midpointLit(11, 12));
  EXPECT_FALSE(midpointLit(19, 20));
  EXPECT_FALSE(midpointLit(20, 21));
  EXPECT_GE(picture.at(int(ring[9].x), int(ring[9].y)) & 255, 250u);  // a visible point's dot
  EXPECT_EQ(picture.at(int(ring[20].x), int(ring[20].y)), 0u);  // no dot at point 20
  EXPECT_EQ(picture.at(0, 0), 0u);  // the hidden points' stored (0, 0) draws nothing
}

// Over the whole scene the last ring drawn (the nearest) is often cut by the camera: its table
// entries are then either the hidden marker (0, 0, 666) or in front with 0 < w < 1.
TEST_F(OpeningScene, PointsNotInFrontOfTheCameraAreStoredHidden) {
  int hidden = 0, visible = 0, mixedRings = 0;
  for (float t = 0.25f; t < 34.0f; t += 0.5f) {
    drawHelixTunnel(&picture.image, t, 1.0f);
    int ringHidden = 0;
    for (const TunnelPoint& p : tunnelPoints) {
      if (p.w == 666.0f) {
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, 0.0f);
        ++ringHidden;
      } else {
        EXPECT_GT(p.w, 0.0f) << t;
        EXPECT_LT(p.w, 1.0f) << t;
      }
    }
    hidden += ringHidden;
    visible += kTunnelRingPoints - ringHidden;
    mixedRings += ringHidden > 0 && ringHidden < kTunnelRingPoints;
  }
  EXPECT_GT(hidden, 0);
  EXPECT_GT(visible, 0);
  EXPECT_GT(mixedRings, 0);
}

// The ring in SSE2 lanes against the plain form, bit for bit: rings of every size about random
// centres, seen by cameras along the helix, so that some points fall behind the camera, some at
// depth near 1 and some far out to the sides.
TEST(TunnelRing, LanesGiveThePlainFormsBits) {
  uint32_t state = 12345;
  auto uniform = [&](float lo, float hi) {
    state = state * 1664525u + 1013904223u;
    return lo + (hi - lo) * float(state >> 8) / 16777216.0f;
  };
  int hidden = 0, shown = 0;
  for (int trial = 0; trial < 400; ++trial) {
    Camera camera;
    const float u = uniform(0.0f, 400.0f);
    camera.position.value = helixPoint(u);
    camera.target.value = helixPoint(u + uniform(1.0f, 200.0f));
    camera.fov.value = uniform(0.5f, 2.5f);
    camera.updateView();
    const Vec3 centre = helixPoint(u + uniform(-20.0f, 700.0f));
    const float scale = trial % 8 == 0 ? 40.0f : 1.5f;
    const Vec3 a{uniform(-scale, scale), uniform(-scale, scale), uniform(-scale, scale)};
    const Vec3 b{uniform(-scale, scale), uniform(-scale, scale), uniform(-scale, scale)};
    TunnelPoint plain[kTunnelRingPoints], lanes[kTunnelRingPoints];
    projectTunnelRing(camera, centre, a, b, plain, true);
    projectTunnelRing(camera, centre, a, b, lanes);
    for (int j = 0; j < kTunnelRingPoints; ++j) {
      ASSERT_EQ(std::memcmp(&plain[j], &lanes[j], sizeof(TunnelPoint)), 0)
          << "trial " << trial << " point " << j << ": " << plain[j].x << "," << plain[j].y << ","
          << plain[j].w << " against " << lanes[j].x << "," << lanes[j].y << "," << lanes[j].w;
      (plain[j].w == 666.0f ? hidden : shown)++;
    }
  }
  EXPECT_GT(hidden, 100);
  EXPECT_GT(shown, 1000);
}
