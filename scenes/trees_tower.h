// Trees and tower: six trees on slabs, a glowing slab tower, four story lines, a white flash.
#pragma once

#include <cstdint>

#include "scenes/tree.h"

struct Image;
struct Mesh;

constexpr int kTreeCount = 6;  // tree 0 in the middle, 1..5 on the upper half-ellipse
constexpr int kStoryLines = 4;

extern Tree trees[kTreeCount];
// One 20 x 4 x 20 box shared by the tree slabs and the tower: each use sets its pose, and the
// tree slabs keep the scale the tower's top slab left. Never freed.
extern Mesh* slabMesh;
extern Image storyImages[kStoryLines];

// Brightness levels of one frame, each 0..1.
struct TreeLevels {
  float treeFade;
  float towerFade;
  float flash;
};

// Builds the slab and the story images (with the global font) the first time; every call gives the
// slab back the box's own scale and grows the six trees afresh. Runs last of the scene set-ups: it draws two setupRandom values per tree after the cloud floor's, and the first 24
// values of the noise counter.
void setupTreeScene();
// Timeline rows 10..12, variants 0..2.
void treeScene(Image* picture, float time, float runTime, float progress, float frameDelta,
               int32_t variant);

TreeLevels treeLevels(int32_t variant, float progress);
// Draws tree index with its ball, its lines to the middle and its slab, seen by a camera orbiting
// the tree at distance d whose projection centre is the foot (x, y); g is the brightness.
void drawTreeView(Image* picture, int index, float x, float y, float d, float angleOffset, float t,
                  float g);
// 0 outside 0..4, otherwise sin^2(x pi / 4): up to 1 at x = 2 and back to 0 at 4.
float textWindow(float x);
