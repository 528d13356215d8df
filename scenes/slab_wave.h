// The slab wave scene: a 10 x 10 field of glowing slabs rippling under a sinking jelly ball, with the
// caption and the seven name pairs. Timeline row 14.
#pragma once

#include <cstdint>

#include "engine3d/mesh.h"
#include "gfx2d/image.h"

// The unit box, posed and scaled once per slab.
extern Mesh* waveCube;
// The ball's rest shape (radius 40, three subdivisions); never drawn.
extern Mesh* jellyRestMesh;
// A clone of the rest shape whose vertices and normals are rewritten every frame; the one drawn.
extern Mesh* jellyMesh;
// The caption (entry 0) and the seven pair lines, white text softened by a blur.
constexpr int kRelationImageCount = 8;
extern Image relationImages[kRelationImageCount];

// Builds the meshes and the text images with the global font, which must be built, the first time;
// later calls keep them. Fourth of the scene set-ups.
void setupWaveScene();

// The scene's timeline entry; reads only picture, runTime and progress.
void waveScene(Image* picture, float time, float runTime, float progress, float frameDelta,
               int32_t variant);

// A fade-in over 1.5 units: 0 below 0, 1 above 1.5, sin^2(x pi / 3) between.
float relationWindow(float x);

// Height of the slab in grid cell (u, v) when the wave front has radius frontRadius grid steps
// around cell (5, 5): 0 ahead of the front, then one period of a 30-unit dip, one of a 5-unit dip
// and a rest, repeating every 7 pi of distance behind the front.
float slabHeight(float frontRadius, int u, int v);

// The ball's centre height at runTime: sinks from 200 at 25 units a second and stays at 30.
float jellyHeight(float runTime);

// The grey level the opening flash adds at progress, 0 once it is gone.
uint32_t openingFlashLevel(float progress);

// Where the caption of the given width goes and how strongly: it crosses from x = 0 at progress 0
// to the right edge at progress 1, with weight sin^4(pi progress).
struct CaptionPlacement {
  int32_t x = 0;
  float weight = 0.0f;
};
CaptionPlacement captionPlacement(float progress, int32_t width);

// A pair line to draw: which relation image and with what weight.
struct PairLine {
  int index = 0;  // 1 to 7
  float weight = 0.0f;
};
// Fills out (room for 7) with the pair lines visible at runTime, in drawing order; lines whose
// weight is 0 are left out. Returns how many.
int visiblePairLines(float runTime, PairLine* out);
