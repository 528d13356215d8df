// The second scene: three breathing grey discs, a chain of dots on a rounded diamond, radial light
// streaks that jump with the music's rows, a column of faceted balls and a short poem. Timeline
// rows 6 to 9 (variants 0 to 3).
#pragma once

#include <cstdint>

#include "assets/texts.h"
#include "engine3d/math3d.h"
#include "gfx2d/image.h"

struct Mesh;

constexpr int kPathDots = 20;

// The poem lines rendered white on black and blurred; filled by setupWorldScene, then only read.
extern Image worldTextImages[kWorldTextCount];
// The faceted ball (geosphere, radius 25, one subdivision), built by setupWorldScene and kept to
// exit; every frame moves, scales and turns it.
extern Mesh* worldBallMesh;
// The discs' turn in radians: the scene's only memory between frames, never reset.
extern double orbitSpin;
// The dots' screen positions (z is 0), rewritten every frame.
extern Vec3 pathPoints[kPathDots];

// Builds the ball mesh, the poem images (with the global font, which must be built) and the dots'
// path the first time; every call puts the discs' spin back to 0. After setupTitle.
void setupWorldScene();

// The scene's timeline entry. time is used only for the row noise's phase.
void worldScene(Image* picture, float time, float runTime, float progress, float frameDelta,
                int32_t variant);

// Discs, dots, streaks and balls for runTime t, frame delta dt and fade f; advances orbitSpin.
void drawOrbitLayer(Image* picture, float t, float dt, float f);

// sin^2(pi x) on [0, 1], 0 elsewhere: 0 at both ends, 1 at 0.5.
float smoothPulse(float x);

// The streak centre for a pattern row: the angle moves on by 2 pi / 3 every 8 rows, mirrored
// across the diagonal from the disc placement (sine for x, cosine for y). R is the discs' distance.
Vec2 streakCentre(int32_t patternRow, float radius, double spin);

// orbitSpin after a frame: 0.5 rad/s, plus a burst of up to 5 rad/s during the first pi / 5 s of
// every 2 pi s of runTime, kept in [0, 2 pi).
double advanceOrbitSpin(double spin, float t, float dt);

// Where and how strongly poem line 0, 1 or 2 of a row is drawn at progress p.
struct PoemPlacement {
  int32_t x = 0;
  int32_t y = 0;
  float weight = 0.0f;
};
PoemPlacement poemPlacement(int line, float progress);
