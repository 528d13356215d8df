// Scene objects, lights and the camera: defaults, property updates, matrices and projections.
#include "engine3d/scene_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine3d/camera.h"

namespace {

struct ScreenPoint {
  float x, y;
};

// Applies the perspective divide by hand, as no test here draws anything. The y term is subtracted
// because screen rows grow downward. The view depth v.z must not be zero, so a point level with
// the camera cannot go through here.
ScreenPoint project(const Camera& camera, const Vec3& world) {
  Vec3 v = transformPoint(camera.viewMatrix, world);
  return {camera.centreX + camera.scaleX * v.x / v.z, camera.centreY - camera.scaleY * v.y / v.z};
}

// Counts how often it is asked.
struct CountingTrack : Vec3Track {
  // Mutable because evaluate is const yet has to count its calls.
  mutable int calls = 0;
  Vec3 evaluate(float time) const override {
    ++calls;
    // Each component gets its own multiple of time, so a swapped axis or a stale time shows up in
    // the result.
    return {time, 2 * time, 3 * time};
  }
};

}  // namespace

TEST(SceneObject, Defaults) {
  SceneObject object;
  EXPECT_STREQ(object.name, "<<no name>>");
  EXPECT_EQ(object.parent, nullptr);
  EXPECT_EQ(object.position.stamp, kNotEvaluated);
  EXPECT_EQ(object.scale.value.y, 1.0f);
  EXPECT_EQ(object.rotation.value.w, 1.0f);
  EXPECT_EQ(object.rotation.track, nullptr);

  PointLight light;
  EXPECT_EQ(light.position.value.x, 100.0f);
  EXPECT_EQ(light.position.value.y, 100.0f);
  EXPECT_EQ(light.position.value.z, -100.0f);
  EXPECT_EQ(light.colour.value.z, 220.0f);

  Camera camera;
  EXPECT_EQ(camera.position.value.z, -100.0f);
  // A quarter turn in radians, compared exactly as a float.
  EXPECT_EQ(camera.fov.value, 1.5707964f);
  EXPECT_EQ(camera.centreX, 320.0f);
  EXPECT_EQ(camera.centreY, 240.0f);
  EXPECT_EQ(camera.scaleY, 240.0f);
  EXPECT_FLOAT_EQ(camera.aspect, 4.0f / 3.0f);
  EXPECT_EQ(camera.angleAboutUp.stamp, kNotEvaluated);
}

TEST(SceneObject, UpdateAsksEachTrackOncePerTime) {
  CountingTrack track;
  SceneObject object;
  object.update(1.0f);  // no tracks: only stamps and the matrix
  EXPECT_EQ(object.position.stamp, 1.0f);
  EXPECT_EQ(object.rotation.stamp, 1.0f);
  EXPECT_EQ(object.localMatrix.m[0], 1.0f);

  object.position.track = &track;
  object.update(1.0f);
  EXPECT_EQ(track.calls, 0);  // the stamp already says 1
  object.update(2.0f);
  // The call before left the stamp at 2, so this one must not reach the track.
  object.update(2.0f);
  EXPECT_EQ(track.calls, 1);
  // Elements 9 to 11 hold the translation, here the track's value at time 2: (2, 4, 6).
  EXPECT_EQ(object.localMatrix.m[9], 2.0f);
  EXPECT_EQ(object.localMatrix.m[10], 4.0f);
  EXPECT_EQ(object.localMatrix.m[11], 6.0f);

  PointLight light;
  light.colour.track = &track;
  light.update(0.5f);
  // The counter carries on from the object above: one call there and one for the light.
  EXPECT_EQ(track.calls, 2);
  EXPECT_EQ(light.colour.value.y, 1.0f);
}

TEST(SceneObject, LocalMatrixScalesRotatesThenMoves) {
  SceneObject object;
  object.scale.value = {2, 2, 2};
  object.position.value = {10, 0, 0};
  object.updateLocalMatrix();
  Vec3 p = transformPoint(object.localMatrix, {1, 0, 0});
  // 1 * 2 + 10 = 12; moving before scaling would give 22.
  EXPECT_EQ(p.x, 12.0f);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_EQ(p.z, 0.0f);

  // Rotation applies after the scale: a 2 x 1 x 1 stretch turned a quarter about z.
  object.scale.value = {2, 1, 1};
  object.rotation.value = quatFromAxisAngle({0, 0, 1}, 1.5707964f);
  object.position.value = {0, 0, 0};
  object.updateLocalMatrix();
  p = transformPoint(object.localMatrix, {1, 0, 0});
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);
  // The stretch makes (2, 0, 0), and the quarter turn takes +x to -y. Turning first would leave
  // the length at 1, since the stretch is along x only.
  EXPECT_NEAR(p.y, -2.0f, 1e-6f);
}

TEST(SceneObject, WorldMatrixAppliesTheLocalTransformFirst) {
  SceneObject parent, child;
  parent.position.value = {0, 5, 0};
  parent.scale.value = {3, 3, 3};
  parent.updateLocalMatrix();
  child.position.value = {1, 0, 0};
  child.updateLocalMatrix();
  child.parent = &parent;
  Vec3 p = transformPoint(child.worldMatrix(), {0, 0, 0});
  // The child moves the point to (1, 0, 0), then the parent scales it to (3, 0, 0) and lifts it by
  // 5. The opposite order would give (1, 5, 0).
  EXPECT_EQ(p.x, 3.0f);
  EXPECT_EQ(p.y, 5.0f);
  EXPECT_EQ(p.z, 0.0f);
}

TEST(PointLight, IntensityIsTheCosineTowardTheLight) {
  PointLight light;
  light.position.value = {0, 10, 0};
  const struct {
    Vec3 normal;
    float intensity;
  } cases[] = {{{0, 1, 0}, 1.0f}, {{0, -1, 0}, 0.0f}, {{1, 0, 0}, 0.0f}, {{0.6f, 0.8f, 0}, 0.8f}};
  // The light is straight above the point, so the cosine is the normal's y. A normal facing away
  // gives 0, not -1.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(light.intensityAt({0, 0, 0}, c.normal), c.intensity);
}

TEST(Camera, DefaultProjections) {
  Camera camera;
  camera.setViewport(320, 160, 320, 160);
  camera.updateView();
  EXPECT_EQ(camera.aspect, 2.0f);
  const struct {
    Vec3 world;
    float x, y;
  } cases[] = {{{0, 0, 0}, 320, 160},
               {{50, 0, 0}, 480, 160},
               {{0, 50, 0}, 320, 0},
               {{-50, -25, 0}, 160, 240}};
  // The camera is 100 away from these points, so x = 50 lands at 320 + 320 * 50 / 100 = 480.
  // Vertically the view matrix also carries the aspect of 2: 160 - 160 * 2 * 50 / 100 = 0.
  for (const auto& c : cases) {
    ScreenPoint s = project(camera, c.world);
    // The focal factor of a quarter turn rounds to 0.99999994, a shade under 1.
    EXPECT_NEAR(s.x, c.x, 1e-4f) << c.world.x << " " << c.world.y;
    EXPECT_NEAR(s.y, c.y, 1e-4f) << c.world.x << " " << c.world.y;
  }
  EXPECT_FLOAT_EQ(camera.cullScaleX, 1.0f);
  // Equals one over the square of the vertical magnification, 1 / 2^2.
  EXPECT_FLOAT_EQ(camera.cullScaleY, 0.25f);
}

TEST(Camera, NarrowFieldOfViewMagnifies) {
  Camera camera;
  camera.setViewport(320, 160, 320, 160);
  camera.fov.value = 2 * std::atan(0.5f);  // focal factor 2
  camera.updateView();
  ScreenPoint s = project(camera, {25, 0, 0});
  // 320 + 320 * 2 * 25 / 100 = 480: half the offset of the default view's point reaches the same
  // column.
  EXPECT_NEAR(s.x, 480.0f, 1e-3f);
  EXPECT_NEAR(camera.cullScaleX, 0.25f, 1e-6f);
}

TEST(Camera, OrbitAnglesTurnAboutTheOrigin) {
  // The orbit turns use the transposed convention: +90 degrees about up takes the camera from
  // (0, 0, -100) to (100, 0, 0), looking back at the origin with world +z on its right.
  Camera camera;
  camera.setViewport(320, 160, 320, 160);
  camera.angleAboutUp.value = 1.5707964f;
  camera.updateView();
  // The camera's own place must map to the view origin. Its depth is zero there, so it is checked
  // before any divide.
  Vec3 eye = transformPoint(camera.viewMatrix, {100, 0, 0});
  EXPECT_NEAR(eye.x, 0.0f, 1e-4f);
  EXPECT_NEAR(eye.z, 0.0f, 1e-4f);
  ScreenPoint origin = project(camera, {0, 0, 0});
  EXPECT_NEAR(origin.x, 320.0f, 1e-3f);
  ScreenPoint right = project(camera, {0, 0, 50});
  EXPECT_NEAR(right.x, 480.0f, 1e-3f);
  EXPECT_NEAR(right.y, 160.0f, 1e-3f);

  // About forward, the picture turns: world +x goes to the top of the screen.
  Camera rolled;
  rolled.setViewport(320, 160, 320, 160);
  rolled.angleAboutForward.value = 1.5707964f;
  rolled.updateView();
  ScreenPoint up = project(rolled, {25, 0, 0});
  EXPECT_NEAR(up.x, 320.0f, 1e-3f);
  // The 25 units now point up and take the vertical scale with its aspect of 2: 160 - 160 * 2 * 25
  // / 100 = 80.
  EXPECT_NEAR(up.y, 80.0f, 1e-3f);
}
