// The dented ball scene: a tumbling additive ball pushed in by four circling repellers, green scan
// lines that stop short of it, smear flashes and two columns of greetings. Timeline row 15.
#pragma once

#include <cstdint>

#include "engine3d/math3d.h"
#include "engine3d/mesh.h"
#include "gfx2d/image.h"

// The rest shape, a geosphere of radius 100 with four subdivisions (1026 vertices, 2048 faces);
// never drawn or changed after set-up.
extern Mesh* blobRestMesh;
// A clone of the rest shape; its vertices are rebuilt from it every frame, and it is the one drawn.
extern Mesh* blobMesh;

// A point that pushes (negative strength) or pulls vertices, in the ball's object coordinates.
struct Repeller {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float strength = 0.0f;
};
constexpr int kBlobRepellerCount = 4;
// Strengths set by the set-up; positions rewritten every frame.
extern Repeller blobRepellers[kBlobRepellerCount];

// The greeting names rendered white on black and blurred, in drawing order.
constexpr int kGreetingImageCount = 10;
extern Image greetingImages[kGreetingImageCount];

// Builds the meshes, the strengths and the greeting images with the global font, which must be
// built, the first time; later calls keep them. After the cube lattice's set-up.
void setupBlobScene();

// The scene's timeline entry; reads only picture and runTime.
void blobScene(Image* picture, float time, float runTime, float progress, float frameDelta,
               int32_t variant);

// destination[i] = source[i] + the sum over the repellers of
// strength * (repeller - source[i]) / (|repeller - source[i]|^2 + 800), for i below count.
// source and destination are distinct arrays. A count of 0 or less does nothing; with no repellers
// the destination becomes a copy of the source.
void repelVertices(const Vec3* source, Vec3* destination, int32_t count, const Repeller* repellers,
                   int32_t repellerCount);

// Whether the vertical and the horizontal smear flash at runTime.
struct SmearFlags {
  bool vertical = false;
  bool horizontal = false;
};
SmearFlags smearFlags(float runTime);

// The weight of greeting index at runTime: even entries fade in during m + 0.5 to m + 1.5 s
// (m = index / 2), odd ones a quarter second later; all ten are at 1 from 5.75 s on.
float greetingWeight(int index, float runTime);

// Paints the ten dashed scan lines into the 640 x 320 picture: on rows 16 + 32 m, a run from each
// edge that goes on while the pixel 32 further on in memory order (32 earlier for the run from the
// right) is exactly the background.
void drawScanLines(Image* picture);
