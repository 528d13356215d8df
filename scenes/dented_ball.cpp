// The dented ball scene: repellers in the ball's own frame dent a clone of a geosphere, the ball is
// drawn additively, then smears, scan lines and the greetings go over it.
#include "scenes/dented_ball.h"

#include <cmath>

#include "shared/globals.h"
#include "assets/texts.h"
#include "engine3d/camera.h"
#include "engine3d/mesh_builders.h"
#include "engine3d/renderer.h"
#include "gfx2d/blit.h"
#include "gfx2d/blur.h"
#include "gfx2d/font.h"
#include "gfx2d/noise.h"
#include "base/portable_math.h"

static_assert(kGreetingTextCount == kGreetingImageCount, "one image per greeting");

namespace {

constexpr float kBlobRadius = 100;
constexpr int kBlobLevels = 4;
constexpr float kStrengths[kBlobRepellerCount] = {-3000, -3000, -2000, -2000};
// The repellers circle 20 units outside the rest surface.
constexpr float kRepellerOrbit = 120;
// Softens the push near a repeller: the displacement peaks at sqrt(800) units away.
constexpr float kRepelSoftening = 800;

constexpr uint32_t kBackground = 0x002200;
constexpr uint32_t kBallDiffuse = 0x888888;
constexpr uint32_t kBallSpecular = 0xFFFFFF;
constexpr float kFov = 1.2566371f;  // 0.4 pi

constexpr int kScanLineCount = 10;
constexpr int kFirstScanRow = 16;
constexpr int kScanRowSpacing = 32;
// How far ahead a run looks for anything but background: the gap it leaves before the ball.
constexpr int kScanLookAhead = 32;
constexpr uint32_t kDashLight = 0x006400;
constexpr uint32_t kDashDark = 0x004400;

constexpr int kGreetingLeftX = 10;
constexpr int kGreetingRightX = 150;
constexpr int kFirstGreetingY = 16;
constexpr int kGreetingRowSpacing = 64;

// Dashes 16 pixels long at fixed screen columns.
uint32_t dashColour(int x) { return (x & 16) ? kDashLight : kDashDark; }

// Three tints in (0.01, 0.19], drawn in blue, green, red order and passed as red, green, blue.
struct Tint {
  float r1, r2, r3;
};
Tint drawTint() {
  float r1 = 0.1 + 0.09 * noiseNext();
  float r2 = 0.1 + 0.09 * noiseNext();
  float r3 = 0.1 + 0.09 * noiseNext();
  return {r1, r2, r3};
}

Vec3 unitTimes(float x, float y, float z, float length) {
  float scale = length / std::sqrt(x * x + y * y + z * z);
  return {x * scale, y * scale, z * scale};
}

void placeRepellers(float l) {
  const Vec3 directions[kBlobRepellerCount] = {
      unitTimes(portableCos(0.6135 * l - 2), portableCos(0.3315 * l - 1), portableCos(0.2315 * l),
                kRepellerOrbit),
      unitTimes(portableCos(0.2563 * l + 1), portableCos(0.5335 * l + 2), portableCos(0.3315 * l + 3),
                kRepellerOrbit),
      unitTimes(portableCos(0.4135 * l + 4), portableCos(0.2315 * l + 5), portableCos(0.4155 * l + 6),
                kRepellerOrbit),
      unitTimes(portableCos(0.3135 * l + 7), portableCos(0.2351 * l + 8), portableCos(0.7155 * l + 9),
                kRepellerOrbit),
  };
  for (int k = 0; k < kBlobRepellerCount; ++k) {
    blobRepellers[k].x = directions[k].x;
    blobRepellers[k].y = directions[k].y;
    blobRepellers[k].z = directions[k].z;
  }
}

void blitWhole(const Image& image, Image* picture, int32_t x, int32_t y, float weight) {
  blitAddScaled(&image, picture, 0, 0, x, y, image.width, image.height, weight);
}

}  // namespace

Mesh* blobRestMesh = nullptr;
Mesh* blobMesh = nullptr;
Repeller blobRepellers[kBlobRepellerCount];
Image greetingImages[kGreetingImageCount];

void setupBlobScene() {
  if (blobRestMesh != nullptr) return;  // made by an earlier run in this process
  blobRestMesh = makeGeosphere(kBlobRadius, kBlobLevels);
  blobMesh = blobRestMesh->clone();
  for (int k = 0; k < kBlobRepellerCount; ++k) blobRepellers[k].strength = kStrengths[k];
  for (int i = 0; i < kGreetingImageCount; ++i) {
    makeTextImage(font, &greetingImages[i], greetingTexts[i], 0xFFFFFF, 0);
    blurImage(&greetingImages[i], 0, 0.8f, 0.8f, 0.8f);
  }
}

void repelVertices(const Vec3* source, Vec3* destination, int32_t count, const Repeller* repellers,
                   int32_t repellerCount) {
  for (int32_t i = 0; i < count; ++i) {
    const Vec3 p = source[i];
    Vec3 out = p;
    for (int32_t k = 0; k < repellerCount; ++k) {
      const Repeller& q = repellers[k];
      Vec3 d{q.x - p.x, q.y - p.y, q.z - p.z};
      float denominator = d.x * d.x + d.y * d.y + d.z * d.z + kRepelSoftening;
      out.x += q.strength * d.x / denominator;
      out.y += q.strength * d.y / denominator;
      out.z += q.strength * d.z / denominator;
    }
    destination[i] = out;
  }
}

SmearFlags smearFlags(float runTime) {
  float l = 2 * runTime;
  return {std::fmod(l, 10.2) < 0.5, std::fmod(l, 7) < 0.5};
}

float greetingWeight(int index, float runTime) {
  float l = 2 * runTime;
  int m = index / 2;
  return index % 2 == 0 ? smoothRamp2(l - 2 * m - 1) : smoothRamp2(l - 2 * m - 1.5);
}

void drawScanLines(Image* picture) {
  uint32_t* pixels = picture->pixels;
  const int32_t width = picture->width;
  for (int m = 0; m < kScanLineCount; ++m) {
    const int y = kFirstScanRow + kScanRowSpacing * m;
    // Neighbours are taken in memory order, so near an edge the look-ahead reaches into the next
    // (or previous) row. Comparing all 32 bits makes any touched pixel, however faint, a stop.
    uint32_t* row = pixels + y * width;
    for (int x = 0; x <= width - 1 && row[x + kScanLookAhead] == kBackground; ++x) row[x] = dashColour(x);
    for (int x = width - 1; x >= 0 && row[x - kScanLookAhead] == kBackground; --x) row[x] = dashColour(x);
  }
}

void blobScene(Image* picture, float, float runTime, float, float, int32_t) {
  float l = 2 * runTime;

  // Looking along +z, 50 units left of the ball, which leaves the left side to the greetings.
  Camera camera;
  camera.setScreenSize(kPictureWidth, kPictureHeight);
  camera.target.value = {-50, 0, 0};
  camera.position.value = {-50, 0, -300};
  camera.fov.value = kFov;
  camera.updateView();
  PointLight light;
  light.position.value = {-500, 150, -200};

  // The repellers live in the ball's frame, so the dents turn with it.
  placeRepellers(l);
  repelVertices(blobRestMesh->vertices, blobMesh->vertices, blobMesh->vertexCount, blobRepellers,
                kBlobRepellerCount);
  blobMesh->computeNormals();
  blobMesh->computeBounds();
  blobMesh->position.value = kOrigin;
  Quat aboutX = quatFromAxisAngle(kAxisX, -0.4 * l);
  Quat aboutY = quatFromAxisAngle(kAxisY, -0.5 * l);
  quatMultiply(blobMesh->rotation.value, aboutX, aboutY);
  blobMesh->updateLocalMatrix();

  clearImage(picture, kBackground);
  renderMesh(picture, camera, *blobMesh, light, kBallDiffuse, kBallSpecular, kBlendAdd, false);

  // The vertical smear comes before the scan lines, so the pixels it touches stop their runs.
  SmearFlags smear = smearFlags(runTime);
  if (smear.vertical) {
    Tint t = drawTint();
    blurColumns(picture, 0.1f, t.r3, t.r2, t.r1);
  }
  drawScanLines(picture);
  if (smear.horizontal) {
    Tint t = drawTint();
    blurRows(picture, 0.1f, t.r3, t.r2, t.r1);
  }

  // Two columns, five rows: the even entries on the left, the odd ones on the right.
  for (int i = 0; i < kGreetingImageCount; ++i) {
    const int x = i % 2 == 0 ? kGreetingLeftX : kGreetingRightX;
    blitWhole(greetingImages[i], picture, x, kFirstGreetingY + kGreetingRowSpacing * (i / 2),
              greetingWeight(i, runTime));
  }
}
