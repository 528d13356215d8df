// The orbiting discs with their light streaks, the ball column and the poem lines.
#include "scenes/world.h"

#include <cmath>

#include "shared/globals.h"
#include "audio/music.h"
#include "engine3d/camera.h"
#include "engine3d/mesh.h"
#include "engine3d/mesh_builders.h"
#include "engine3d/renderer.h"
#include "engine3d/tracks.h"
#include "base/colour.h"
#include "gfx2d/blit.h"
#include "gfx2d/blur.h"
#include "gfx2d/disc.h"
#include "gfx2d/font.h"
#include "gfx2d/noise.h"
#include "base/portable_math.h"
#include "scenes/streak_blur.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kCentreX = kPictureWidth / 2.0f;
constexpr float kCentreY = kPictureHeight / 2.0f;
constexpr float kDiscRadius = 40.0f;
constexpr float kStreakKeep = 0.97f;
constexpr float kStreakScale = 0.975f;
constexpr float kBallColumnX = 150.0f;
constexpr float kBallSpacing = 50.0f;
constexpr int kBalls = 6;

// The dots' closed path: a diamond around the centre, rounded by a strong negative tension.
constexpr float kPathTension = -0.95f;
constexpr float kPathKeys[4][2] = {{320, 80}, {400, 160}, {320, 240}, {240, 160}};

// Built once by setupWorldScene; its content depends only on constants.
TcbTrack orbitPath(kPathDots);

// Each channel keeps only its own low byte: a fade factor outside 0..1 (a late frame) wraps that
// channel instead of spilling into its neighbour or shifting a negative value.

}  // namespace

Image worldTextImages[kWorldTextCount];
Mesh* worldBallMesh = nullptr;
double orbitSpin = 0.0;
Vec3 pathPoints[kPathDots];

void setupWorldScene() {
  // The spin carries from frame to frame; everything else depends only on constants, so an
  // earlier run's is kept.
  orbitSpin = 0.0;
  if (worldBallMesh != nullptr) return;
  worldBallMesh = makeGeosphere(25.0f, 1);
  for (int i = 0; i < kWorldTextCount; ++i) {
    makeTextImage(font, &worldTextImages[i], worldTexts[i], 0xFFFFFF, 0);
    blurImage(&worldTextImages[i], 0.0f, 0.8f, 0.8f, 0.8f);
  }
  orbitPath.looped = true;
  for (int k = 0; k < 4; ++k)
    orbitPath.addKey(float(k), kPathKeys[k][0], kPathKeys[k][1], 0.0f, kPathTension, 0.0f, 0.0f);
  orbitPath.prepare();
}

float smoothPulse(float x) {
  if (x < 0.0f || x > 1.0f) return 0.0f;
  double s = portableSin(kPi * x);
  return float(s * s);
}

Vec2 streakCentre(int32_t patternRow, float radius, double spin) {
  int32_t n = (patternRow / 8) * 2;
  double a = n * kPi / 3.0 + spin;
  return Vec2{float(kCentreX + radius * portableSin(a)), float(kCentreY + radius * portableCos(a))};
}

double advanceOrbitSpin(double spin, float t, float dt) {
  spin += 0.5 * dt;
  double q = std::fmod(5.0f * t, 10.0 * kPi);
  if (q > kPi) q = 0.0;
  double sq = portableSin(q);
  return std::fmod(spin + 5.0f * dt * sq * sq, 2.0 * kPi);
}

void drawOrbitLayer(Image* picture, float t, float dt, float f) {
  Camera camera;
  camera.setScreenSize(kPictureWidth, kPictureHeight);
  camera.target.value = kOrigin;
  camera.position.value = Vec3{0.0f, 0.0f, -300.0f};
  camera.fov.value = 1.2566371f;  // 0.4 pi
  camera.updateView();
  PointLight light;
  light.position = camera.position;

  const uint32_t c1 = packGrey(truncToInt32(255 * f));
  const uint32_t c2 = packRgb(truncToInt32(96 * f), truncToInt32(128 * f), truncToInt32(64 * f));
  const uint32_t c3 = packGrey(truncToInt32(224 * f));
  const uint32_t c4 = packRgb(truncToInt32(35 * f), truncToInt32(71 * f), truncToInt32(67 * f));
  uint32_t* pixels = picture->pixels;
  const int32_t pitch = picture->pitch, width = picture->width, height = picture->height;

  // Three discs 120 degrees apart, breathing between 40 and 80 pixels from the centre.
  const float radius = float(60.0 - 20.0 * portableSin(double(t)));
  for (int i = 0; i < 6; i += 2) {
    double a = i * kPi / 3.0 + orbitSpin;
    drawDisc(pixels, pitch, width, height, float(kCentreX + radius * portableCos(a)),
             float(kCentreY + radius * portableSin(a)), kDiscRadius, c1);
  }

  // Twenty dots evenly spaced in path parameter, gliding one spacing every 0.5 s; w carries their
  // sizes across the wrap of u0 so that every dot takes over its neighbour's size.
  const float u0 = float(std::fmod(0.1 * t, 0.05));
  const float w = 20.0f * u0;
  float dotRadius[kPathDots];
  for (int k = 0; k < kPathDots; ++k) {
    pathPoints[k] = orbitPath.evaluate(float(u0 + 0.05 * k));
    dotRadius[k] = float(10.0 + 7.0 * portableSin((k + w) * 6 * 0.15707963267948966 + t));
  }
  // Punched black first, so the streaks carry holes...
  for (int k = 0; k < kPathDots; ++k)
    drawDisc(pixels, pitch, width, height, pathPoints[k].x, pathPoints[k].y, dotRadius[k], 0);

  Vec2 centre = streakCentre(FMUSIC_GetRow(song), radius, orbitSpin);
  radialStreakBlur(picture, centre.x, centre.y, kStreakKeep, kStreakScale);

  // ...then drawn again on top, olive with a thin black rim.
  for (int k = 0; k < kPathDots; ++k) {
    drawDisc(pixels, pitch, width, height, pathPoints[k].x, pathPoints[k].y, dotRadius[k], 0);
    drawDisc(pixels, pitch, width, height, pathPoints[k].x, pathPoints[k].y, dotRadius[k] - 1.0f,
             c2);
  }

  // The ball column rises one spacing every 3.33 s; ball j at s = 1 is ball j + 1 at s = 0, so the
  // set wraps seamlessly. A bright shell first, then a smaller dark teal ball inside each.
  const float s = float(std::fmod(0.3 * t, 1.0));
  Mesh& ball = *worldBallMesh;
  for (int pass = 0; pass < 2; ++pass) {
    const float size = pass == 0 ? 1.1f : 1.0f;
    const uint32_t diffuse = pass == 0 ? c1 : c4;
    for (int j = 0; j < kBalls; ++j) {
      ball.position.value = Vec3{kBallColumnX, (j - 3 + s) * kBallSpacing, 0.0f};
      ball.scale.value = Vec3{size, size, size};
      Quat qx = quatFromAxisAngle(kAxisX, 2.5f * (j + s));
      Quat qy = quatFromAxisAngle(kAxisY, 2.0f * (j + s));
      quatMultiply(ball.rotation.value, qx, qy);
      ball.updateLocalMatrix();
      renderMesh(picture, camera, ball, light, diffuse, c3, kBlendWrite, false);
    }
  }

  orbitSpin = advanceOrbitSpin(orbitSpin, t, dt);
}

PoemPlacement poemPlacement(int line, float progress) {
  const float p = progress;
  const float s = float(1.5 * p);
  switch (line) {
    case 0:
      return PoemPlacement{20, int32_t(180 + 50 * p), smoothPulse(s)};
    case 1:
      return PoemPlacement{int32_t(50 * p), 230, smoothPulse(float(s - 0.25))};
    default:
      return PoemPlacement{60, int32_t(290 - 50 * p), smoothPulse(float(s - 0.5))};
  }
}

void worldScene(Image* picture, float time, float runTime, float progress, float frameDelta,
                int32_t variant) {
  clearImage(picture, 0x000000);

  if (variant >= 0 && variant <= 3) {
    float f = variant == 0 ? progress : variant == 3 ? 1.0f - progress : 1.0f;
    drawOrbitLayer(picture, runTime, frameDelta, f);
  }

  // Variant 1 says the first three lines, variant 2 the other three, one after another.
  if (variant == 1 || variant == 2) {
    const int first = variant == 1 ? 0 : 3;
    for (int line = 0; line < 3; ++line) {
      const Image& text = worldTextImages[first + line];
      PoemPlacement place = poemPlacement(line, progress);
      blitAddScaled(&text, picture, 0, 0, place.x, place.y, text.width, text.height, place.weight);
    }
  }

  // Song time, not runTime, drives the flicker's phase.
  rowNoisePass(picture, float(time * 0.33), 0, 0, kPictureWidth, kPictureHeight, 1.0f);
}
