// Cloud floor and sky with credits: a ray-cast floor and sky, a field of tiles, fading names.
#pragma once

#include <cstdint>

#include "engine3d/math3d.h"

struct Image;
struct Mesh;

struct Plane {
  Vec3 point;
  Vec3 normal;
};

// Tried in this order: index 0 is the floor (y = 0), 1 the sky (y = 100).
extern Plane floorPlane;
extern Plane ceilingPlane;

// What the ray through one grid point sees; u, v and shade are 16.16.
struct RayCell {
  int32_t surface;  // 0 floor, 1 sky, -1 nothing hit
  int32_t u, v;     // texture coordinates in texels; only bits 16..23 are used, so they may wrap
  int32_t shade;    // 255 texture with no fog .. 0 pure white
};

constexpr int kRayRows = 21;  // grid point (r, c) sits at pixel (16 c, 16 r), edges included
constexpr int kRayColumns = 41;
extern RayCell rayGrid[kRayRows][kRayColumns];

extern Mesh* tileMesh;            // a 2 x 0.2 x 2 tile, drawn 100 times a frame
constexpr int kCreditImages = 8;  // two credit lines, then names 1..6
extern Image creditImages[kCreditImages];

// Makes the sky palette and the cloud texture (8,192 setupRandom draws) on every call, the tile and
// the credit images (with the global font) the first time. Third of the scene set-ups, before the
// trees draw from the same sequence.
void setupFloorScene();
// Timeline row 13. Reads only picture and runTime; overwrites every pixel.
void floorScene(Image* picture, float time, float runTime, float progress, float frameDelta,
                int32_t variant);

// false when direction is parallel to the plane; otherwise stores the signed distance along
// direction (also when it is not positive) and returns distance > 0.
bool intersectPlane(const Plane& plane, Vec3 origin, Vec3 direction, float* distance);
// The cell seen along the unit direction dir from origin, judged by the camera view (world to
// view).
RayCell castGridRay(Vec3 origin, Vec3 dir, const Matrix34& view, float runTime);
using BlockFill = void (*)(uint32_t* pixels, int width);
// Fills the 640 x 320 picture block by block from rayGrid; the top-left cell picks the surface.
// The fills default to the fastest forms (the benchmark passes the plain ones).
void fillRayGridBlocks(Image* picture, BlockFill floorFill, BlockFill skyFill);
void fillRayGridBlocks(Image* picture);
