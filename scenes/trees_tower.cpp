// Trees and tower scene (timeline rows 10..12): six trees on slabs around a turning slab tower.
#include "scenes/trees_tower.h"

#include <cmath>

#include "shared/globals.h"
#include "assets/texts.h"
#include "engine3d/camera.h"
#include "engine3d/mesh_builders.h"
#include "engine3d/renderer.h"
#include "engine3d/scene_object.h"
#include "gfx2d/blit.h"
#include "gfx2d/blur.h"
#include "base/colour.h"
#include "gfx2d/disc.h"
#include "gfx2d/font.h"
#include "gfx2d/image.h"
#include "gfx2d/line.h"
#include "gfx2d/noise.h"
#include "base/portable_math.h"
#include "base/random_sequence.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kQuarterTurn = 1.5707964f;  // the camera's default field of view

// Outer trees are drawn top first, so the nearer ones cover the farther.
constexpr int kOuterTreeOrder[] = {3, 2, 4, 1, 5};

// Where the middle tree's lines meet, just above its foot.
constexpr float kHubX = 320.0f;
constexpr float kHubY = 237.0f;


}  // namespace

Tree trees[kTreeCount];
Mesh* slabMesh = nullptr;
Image storyImages[kStoryLines];

void setupTreeScene() {
  if (slabMesh == nullptr) {
    slabMesh = makeBox(10.0f, 2.0f, 10.0f);
    for (int k = 0; k < kStoryLines; ++k) {
      makeTextImage(font, &storyImages[k], storyTexts[k], 0xFFFFFF, 0);
      blurImage(&storyImages[k], 0.0f, 0.8f, 0.8f, 0.8f);
    }
  }
  // The tree slabs take the scale the tower's top slab left in the frame before; the first
  // frame of a run has the box's own.
  slabMesh->scale.value = Vec3{1.0f, 1.0f, 1.0f};
  // The trees are grown again on every run, from the same draws of the random sequences.
  // The order of the setupRandom and noiseNext() draws fixes every tree's shape.
  for (int n = 0; n < kTreeCount; ++n) {
    Tree& tree = trees[n];
    tree.depth = n == 0 ? 7 : 6;
    tree.branching = 2 + randomNext(&setupRandom) % 2;
    tree.lengthSpread = static_cast<float>(0.15 * noiseNext());
    tree.lengthFactor = static_cast<float>(0.75 + 0.15 * noiseNext());
    tree.spread = static_cast<float>(0.45 + 0.15 * noiseNext());  // replaced every frame before use
    tree.twist = static_cast<float>(1.1 + noiseNext());           // likewise
    tree.rootPosition = Vec3{0.0f, 0.0f, 0.0f};
    tree.build();
    tree.screenX = 320.0f;
    tree.screenY = 240.0f;
  }
}

TreeLevels treeLevels(int32_t variant, float progress) {
  // Progress passes 1 in a frame that crosses several row ends; the levels then leave 0..1 and the
  // colours built from them wrap channel by channel (packRgb).
  switch (variant) {
    case 0:
      return {progress, clamp01(2 * progress), 0.0f};
    case 2:
      return {clamp01(1 - 2 * progress), 1 - progress, portablePow(progress, 20.0f)};
    default:
      return {1.0f, 1.0f, 0.0f};
  }
}

float textWindow(float x) {
  if (x < 0 || x > 4) return 0.0f;
  const double s = portableSin(x * (kPi / 4));
  return static_cast<float>(s * s);
}

void drawTreeView(Image* picture, int index, float x, float y, float d, float angleOffset, float t,
                  float g) {
  PointLight light;
  light.position.value = Vec3{0.0f, 30.0f, 0.0f};

  // Centred on the foot: the world origin projects to (x, y). The viewport reaches past the
  // picture, but the slab stays within about 46 pixels of a foot and the feet stay well inside.
  Camera camera;
  camera.setViewport(x, y, kPictureWidth / 2.0f, kPictureHeight / 2.0f);
  camera.target.value = Vec3{0.0f, 0.0f, 0.0f};
  const double orbit = 0.5 * t + angleOffset;
  camera.position.value =
      Vec3{static_cast<float>(d * portableCos(orbit)), 50.0f, static_cast<float>(d * portableSin(orbit))};
  camera.updateView();

  Tree& tree = trees[index];
  tree.twist = static_cast<float>(0.4 * portableSin(0.2 * t + 0.3 * index));
  tree.spread = static_cast<float>(0.8 - 0.6 * portableExp(-0.1 * t));
  tree.grow(0, tree.depth);

  const int32_t v = truncToInt32(240 * g);

  // The ball sits at the trunk's axis taken as a point, just above the foot. Its radius grows
  // without bound as the camera nears it; drawDisc refuses what it cannot draw.
  const Vec3 p = transformPoint(camera.viewMatrix, tree.nodes[0].axis);
  const float px = camera.centreX + camera.scaleX * p.x / p.z;
  const float py = camera.centreY - camera.scaleY * p.y / p.z;
  drawDisc(picture->pixels, picture->pitch, picture->width, picture->height, px, py, 8000 / p.z,
           packGrey(v));

  drawLine(picture, kHubX, kHubY, x, y, packGrey(v));
  drawLine(picture, kHubX, kHubY + 1, x, y + 1, packGrey(v));
  drawLine(picture, kHubX + 1, kHubY, x + 1, y, packGrey(v));

  // The slab's scale is deliberately left as the tower's top slab set it.
  slabMesh->position.value = Vec3{0.0f, 0.0f, 0.0f};
  slabMesh->rotation.value = quatFromAxisAngle(kAxisY, t);
  slabMesh->updateLocalMatrix();
  renderMesh(picture, camera, *slabMesh, light,
             packRgb(truncToInt32(70 * g), truncToInt32(88 * g), truncToInt32(118 * g)),
             packGrey(v), kBlendWrite, false);

  tree.draw(picture, camera,
            packRgb(truncToInt32(94 * g), truncToInt32(78 * g), truncToInt32(62 * g)));
}

void treeScene(Image* picture, float time, float runTime, float progress, float /*frameDelta*/,
               int32_t variant) {
  clearImage(picture, 0x000000);
  const TreeLevels level = treeLevels(variant, progress);

  for (int n = 1; n < kTreeCount; ++n) {
    const double a = (n - 1) * kPi / 4;
    const double b = 0.6 * runTime + 0.25 * n;
    trees[n].screenX = static_cast<float>(320 + 200 * portableCos(a) + 20 * portableCos(b));
    trees[n].screenY = static_cast<float>(240 - 150 * portableSin(a) + 20 * portableSin(b));
  }

  if (level.flash < 0.1f) {
    for (int n : kOuterTreeOrder) {
      drawTreeView(picture, n, trees[n].screenX, trees[n].screenY,
                   static_cast<float>(40 * portableSin(runTime + 0.4 * n) + 180),
                   static_cast<float>(0.3 * n), runTime, static_cast<float>(0.9 * level.treeFade));
    }
    drawTreeView(picture, 0, 320.0f, 240.0f, static_cast<float>(40 * portableSin(runTime) + 140), 0.0f,
                 runTime, level.treeFade);
  }

  // The film stripes run on song time and lie over the trees only.
  rowNoisePass(picture, static_cast<float>(time * 0.33), 0, 0, kPictureWidth, kPictureHeight, 1.0f);

  Camera camera;
  camera.setScreenSize(kPictureWidth, kPictureHeight);
  camera.position.value = Vec3{0.0f, 15.0f, -30.0f};
  camera.target.value = Vec3{0.0f, 0.0f, 0.0f};
  camera.fov.value = kQuarterTurn;
  camera.updateView();
  PointLight light;
  light.position.value = camera.position.value;
  const float f = level.towerFade;
  const uint32_t diffuse =
      packRgb(truncToInt32(70 * f), truncToInt32(88 * f), truncToInt32(118 * f));
  const uint32_t specular = packGrey(truncToInt32(255 * f));
  for (int j = 0; j < 4; ++j) {
    // Bottom to top the slabs narrow from 1.2 to 0.6 and turn faster.
    const float width = static_cast<float>(1.2 - 0.2 * j);
    slabMesh->position.value = Vec3{0.0f, static_cast<float>(2 * j - 2), 0.0f};
    slabMesh->rotation.value =
        quatFromAxisAngle(kAxisY, static_cast<float>((0.6 + 0.1 * j) * runTime));
    slabMesh->scale.value = Vec3{width, 1.0f, width};
    slabMesh->updateLocalMatrix();
    renderMesh(picture, camera, *slabMesh, light, diffuse, specular, kBlendAdd, false);
  }

  for (int k = 0; k < kStoryLines; ++k) {
    const Image& line = storyImages[k];
    blitAddScaled(&line, picture, 0, 0, (kPictureWidth - line.width) / 2, 80, line.width,
                  line.height, textWindow(runTime - 4 * k));
  }

  if (level.flash > 0.1f) addColour(picture, packGrey(truncToInt32(255 * level.flash)));
}
