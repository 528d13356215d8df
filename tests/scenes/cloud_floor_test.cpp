// Cloud floor and sky: plane hits, grid rays, the block fill's choice of surface, whole frames.
#include "scenes/cloud_floor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine3d/camera.h"
#include "scenes/clouds.h"
#include "trees_support.h"

namespace {

class FloorScene : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    buildSceneFont();
    setupFloorScene();
  }
};

TEST_F(FloorScene, IntersectPlane) {
  const Vec3 eye = {0.0f, 2.0f, 0.0f};
  const struct {
    const Plane* plane;
    Vec3 direction;
    bool hit;
    float distance;  // what is stored; 99 stands for "left alone"
  } cases[] = {
      {&floorPlane, {0.0f, -1.0f, 0.0f}, true, 2.0f},
      {&floorPlane, {0.0f, 1.0f, 0.0f}, false, -2.0f},
      {&floorPlane, {1.0f, 0.0f, 0.0f}, false, 99.0f},
      {&ceilingPlane, {0.0f, 1.0f, 0.0f}, true, 98.0f},
      {&ceilingPlane, {0.0f, -0.5f, 0.0f}, false, -196.0f},
      {&ceilingPlane, {0.6f, 0.0f, 0.8f}, false, 99.0f},
  };
  for (const auto& c : cases) {
    float distance = 99.0f;
    EXPECT_EQ(intersectPlane(*c.plane, eye, c.direction, &distance), c.hit);
    EXPECT_FLOAT_EQ(distance, c.distance);
  }
}

Camera sceneCamera(float runTime) {
  Camera camera;
  camera.setViewport(320.0f, 160.0f, 320.0f, 160.0f);
  camera.position.value = Vec3{0.0f, 2.0f, runTime};
  camera.target.value = Vec3{1.2f, 1.3f, runTime + 1};
  camera.fov.value = 2.1991148f;
  camera.updateView();
  return camera;
}

TEST_F(FloorScene, GridRays) {
  const Camera camera = sceneCamera(0.0f);
  const Vec3 eye = camera.position.value;
  const float s = 1.0f / std::sqrt(2.0f);

  // Level with the horizon: neither plane, white at the assumed distance 666666.
  const RayCell level = castGridRay(eye, Vec3{s, 0.0f, s}, camera.viewMatrix, 0.0f);
  EXPECT_EQ(level.surface, -1);
  EXPECT_EQ(level.u, 0);
  EXPECT_EQ(level.v, 0);
  EXPECT_GE(level.shade, 0);
  EXPECT_LT(level.shade, 1 << 16);

  // Steeply down to the nearby floor: full brightness.
  const RayCell near = castGridRay(eye, Vec3{0.0f, -s, s}, camera.viewMatrix, 0.0f);
  EXPECT_EQ(near.surface, 0);
  EXPECT_EQ(near.shade, 255 << 16);

  // Up to the sky: the texture scrolls 10 units a second along z.
  const Vec3 up = {0.0f, s, s};
  const RayCell sky0 = castGridRay(eye, up, camera.viewMatrix, 0.0f);
  const RayCell sky1 = castGridRay(eye, up, camera.viewMatrix, 1.0f);
  EXPECT_EQ(sky0.surface, 1);
  EXPECT_NEAR(sky1.v - sky0.v, 10 << 16, 64);  // within float rounding of hit.z + 10
  EXPECT_GT(sky0.shade, 0);

  // Far along the floor the hit does not fit 16.16: any wrapped value, but a fogged-out cell.
  const RayCell far = castGridRay(eye, Vec3{0.6f, -0.0001f, 0.8f}, camera.viewMatrix, 3.0f);
  EXPECT_EQ(far.surface, 0);
  EXPECT_LT(far.shade, 1 << 16);
}

// Every cell: the given surface, shade 128 and the texture origin.
void fillGrid(int32_t surface) {
  for (auto& row : rayGrid)
    for (RayCell& cell : row) cell = RayCell{surface, 0, 0, 128 << 16};
}

bool floorFormula(uint32_t pixel) { return ((pixel >> 16) & 0xFF) == ((pixel >> 8) & 0xFF); }

TEST_F(FloorScene, TheTopLeftCellAloneChoosesTheBlocksSurface) {
  Image picture;
  allocateMarkedPicture(&picture);
  // Block (row 0, column 1) has a floor top-left corner among sky corners; block (0, 2) the
  // reverse.
  fillGrid(1);
  rayGrid[0][1].surface = 0;
  rayGrid[1][3].surface = 0;
  rayGrid[0][3].surface = 0;
  fillRayGridBlocks(&picture);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      EXPECT_TRUE(floorFormula(picture.pixels[y * 640 + 16 + x])) << x << "," << y;
      EXPECT_FALSE(floorFormula(picture.pixels[y * 640 + 32 + x])) << x << "," << y;
    }
  }
  // The sky formula on the palette's blue, the floor's on the texel: (c * 128 >> 8) + 127.
  const uint32_t texel = cloudTexture[0];
  const uint32_t sky = skyPalette[texel];
  const auto mix = [](uint32_t c) { return ((c * 128) >> 8) + 127; };
  EXPECT_EQ(picture.pixels[32],
            mix(sky >> 16) << 16 | mix((sky >> 8) & 0xFF) << 8 | mix(sky & 0xFF));
  EXPECT_EQ(picture.pixels[16], 127u << 16 | 127u << 8 | mix(texel));
  EXPECT_TRUE(slackBeyondFirstRowIntact(picture));
}

TEST_F(FloorScene, FramesCoverThePictureAcrossTheRow) {
  Image picture;
  allocateMarkedPicture(&picture);
  for (float runTime : {0.0f, 0.5f, 4.0f, 9.7f, 15.0f, 19.28f, 40.0f}) {
    for (int n = 0; n < 640 * 320; ++n) picture.pixels[n] = 0xFF000000;
    floorScene(&picture, 68.52f + runTime, runTime, runTime / 19.28f, 0.016f, 0);
    int untouched = 0;
    for (int n = 0; n < 640 * 320; ++n) untouched += (picture.pixels[n] >> 24) != 0;
    EXPECT_EQ(untouched, 0) << runTime;
    EXPECT_TRUE(slackBeyondFirstRowIntact(picture)) << runTime;
  }
}

TEST_F(FloorScene, CreditsFadeInFromOneSecondAndStay) {
  Image picture;
  picture.allocate(640, 320);
  const auto frame = [&](float runTime) {
    floorScene(&picture, 68.52f + runTime, runTime, 0.0f, 0.016f, 0);
    return std::vector<uint32_t>(picture.pixels, picture.pixels + 640 * 320);
  };
  const std::vector<uint32_t> early = frame(0.95f), late = frame(12.0f);
  for (Image& text : creditImages) text.release();
  EXPECT_EQ(frame(0.95f), early);  // nothing was added before runTime 1
  const std::vector<uint32_t> bare = frame(12.0f);
  // At full weight every line adds light; the right column's names end 10 pixels from the edge.
  int brighter = 0, pastMargin = 0;
  for (int n = 0; n < 640 * 320; ++n) {
    brighter += late[n] != bare[n];
    pastMargin += n % 640 >= 630 && late[n] != bare[n];
  }
  EXPECT_GT(brighter, 2000);
  EXPECT_EQ(pastMargin, 0);
}

}  // namespace
