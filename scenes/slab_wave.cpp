// The slab wave scene: a circling camera over a field of additive slabs that a circular wave sends
// down and up, a wobbling ball with two glowing shells, the caption, the name pairs and a flash.
#include "scenes/slab_wave.h"

#include <algorithm>
#include <cmath>

#include "shared/globals.h"
#include "assets/texts.h"
#include "engine3d/camera.h"
#include "engine3d/mesh_builders.h"
#include "engine3d/renderer.h"
#include "base/colour.h"
#include "gfx2d/blit.h"
#include "gfx2d/blur.h"
#include "gfx2d/font.h"
#include "gfx2d/noise.h"
#include "base/portable_math.h"

static_assert(kRelationTextCount == kRelationImageCount, "one image per relation text");

namespace {

constexpr float kPi = 3.14159265358979f;

constexpr uint32_t kBackground = 0x082010;
constexpr float kCameraRadius = 100;
constexpr float kCameraHeight = 100;
constexpr float kLightHeight = 200;
constexpr float kWideFov = 2.1991148f;  // 0.7 pi

// The field: 10 x 10 cells 30 units apart around cell (5, 5); each slab 26 x 2 x 26.
constexpr int kGridSize = 10;
constexpr float kCellSpacing = 30;
constexpr float kSlabHalfWidth = 13;
constexpr float kBigDip = 30;
constexpr float kSmallDip = 5;
constexpr uint32_t kSlabSpecular = 0xE0E0E0;

constexpr float kJellyRadius = 40;
constexpr int kJellyLevels = 3;
constexpr float kJellyRestHeight = 30;
constexpr uint32_t kJellyDiffuse = 0x203040;
constexpr uint32_t kJellySpecular = 0x404040;
constexpr uint32_t kShellDiffuse = 0x304050;
constexpr uint32_t kShellSpecular = 0x202020;
constexpr float kShellScales[] = {1.2f, 1.4f};

constexpr int kCaptionY = 10;
constexpr int kFirstPairY = 44;
constexpr int kPairSpacing = 33;
constexpr int kPairCount = kRelationImageCount - 1;


void blitWhole(const Image& image, Image* picture, int32_t x, int32_t y, float weight) {
  blitAddScaled(&image, picture, 0, 0, x, y, image.width, image.height, weight);
}

}  // namespace

Mesh* waveCube = nullptr;
Mesh* jellyRestMesh = nullptr;
Mesh* jellyMesh = nullptr;
Image relationImages[kRelationImageCount];

void setupWaveScene() {
  if (waveCube != nullptr) return;  // made by an earlier run in this process
  waveCube = makeBox(1, 1, 1);
  jellyRestMesh = makeGeosphere(kJellyRadius, kJellyLevels);
  jellyRestMesh->computeBounds();
  jellyMesh = jellyRestMesh->clone();
  for (int k = 0; k < kRelationImageCount; ++k) {
    makeTextImage(font, &relationImages[k], relationTexts[k], 0xFFFFFF, 0);
    blurImage(&relationImages[k], 0, 0.8f, 0.8f, 0.8f);
  }
}

float relationWindow(float x) {
  if (x < 0) return 0;
  if (x > 1.5f) return 1;
  float s = portableSin(x * kPi / 3);
  return s * s;
}

float slabHeight(float frontRadius, int u, int v) {
  float r = std::sqrt(float((v - 5) * (v - 5) + (u - 5) * (u - 5)));
  float h = frontRadius - r;
  if (h < 0) h = 0;
  // The root softens the front's first step, so the slabs it reaches start to move at once.
  if (h < 1) h = std::sqrt(h);
  float e = std::fmod(h, 7 * kPi);
  float amplitude = e <= 2 * kPi ? kBigDip : kSmallDip;
  if (e > 4 * kPi) e = 0;
  return -amplitude * portableSin(e);
}

float jellyHeight(float runTime) {
  float a = runTime / 4;
  return std::max(200 - 100 * a, kJellyRestHeight);
}

uint32_t openingFlashLevel(float progress) {
  float f = portablePow(clamp01(1 - 10 * progress), 20.0f);
  if (!(f > 0.01f)) return 0;
  return uint32_t(255 * f);
}

CaptionPlacement captionPlacement(float progress, int32_t width) {
  float rise = portableSin(kPi * progress);
  return {int32_t((kPictureWidth - width) * progress), rise * rise * rise * rise};
}

int visiblePairLines(float runTime, PairLine* out) {
  int count = 0;
  for (int k = 1; k <= kPairCount; ++k) {
    float w = relationWindow(runTime / 2 - k);
    if (w > 0) out[count++] = PairLine{k, w};
  }
  return count;
}

void waveScene(Image* picture, float, float runTime, float progress, float, int32_t) {
  float a = runTime / 4;

  // One turn around the field every 8 pi seconds, the light 100 units above the eye.
  Camera camera;
  camera.setScreenSize(kPictureWidth, kPictureHeight);
  camera.position.value = {kCameraRadius * portableCos(a), kCameraHeight, kCameraRadius * portableSin(a)};
  camera.target.value = {0, 0, 0};
  camera.fov.value = kWideFov;
  camera.updateView();
  PointLight light;
  light.position.value = {kCameraRadius * portableCos(a), kLightHeight, kCameraRadius * portableSin(a)};

  clearImage(picture, kBackground);

  // The front leaves the middle after four seconds and moves out 3.75 grid steps a second.
  float frontRadius = (a - 1) * 15;
  for (int u = 0; u < kGridSize; ++u) {
    for (int v = 0; v < kGridSize; ++v) {
      waveCube->position.value = {(u - 4.5f) * kCellSpacing, slabHeight(frontRadius, u, v),
                                  (v - 4.5f) * kCellSpacing};
      waveCube->scale.value = {kSlabHalfWidth, 1, kSlabHalfWidth};
      waveCube->updateLocalMatrix();
      renderMesh(picture, camera, *waveCube, light, packRgb(5 * u, 5 * v, 5 * (u + v)),
                 kSlabSpecular, kBlendAdd, false);
    }
  }

  // The wobble: each vertex slides in x and z by waves that travel up the ball.
  const Vec3* rest = jellyRestMesh->vertices;
  Vec3* moved = jellyMesh->vertices;
  for (int32_t i = 0; i < jellyRestMesh->vertexCount; ++i) {
    float F = 0.05 * rest[i].y + 3.3 * a;
    moved[i].x = rest[i].x + 10 * portableSin(3 * a + F);
    moved[i].y = rest[i].y;
    moved[i].z = rest[i].z + 10 * portableSin(F + 3.5 * a + 2);
  }
  jellyMesh->computeNormals();
  jellyMesh->position.value = {0, jellyHeight(runTime), 0};
  jellyMesh->scale.value = {1, 1, 1};
  jellyMesh->updateLocalMatrix();
  renderMesh(picture, camera, *jellyMesh, light, kJellyDiffuse, kJellySpecular, kBlendWrite, true);
  for (float s : kShellScales) {
    jellyMesh->scale.value = {s, s, s};
    jellyMesh->updateLocalMatrix();
    renderMesh(picture, camera, *jellyMesh, light, kShellDiffuse, kShellSpecular, kBlendAdd, false);
  }

  // The caption crosses the picture once over the row, brightest in the middle.
  const Image& caption = relationImages[0];
  CaptionPlacement placement = captionPlacement(progress, caption.width);
  blitWhole(caption, picture, placement.x, kCaptionY, placement.weight);

  PairLine lines[kPairCount];
  int lineCount = visiblePairLines(runTime, lines);
  for (int n = 0; n < lineCount; ++n) {
    const Image& line = relationImages[lines[n].index];
    blitWhole(line, picture, (kPictureWidth - line.width) / 2, kFirstPairY + kPairSpacing * (lines[n].index - 1),
              lines[n].weight);
  }

  uint32_t flash = openingFlashLevel(progress);
  if (flash > 0) addColour(picture, flash * 0x010101u);
}
