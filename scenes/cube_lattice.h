// The finale: a breathing 5 x 5 x 5 lattice of glossy cubes seen through a swinging wide-angle
// camera, film flicker, then the logo and the music title; it dims, stops the song and fades out.
// Timeline rows 16 to 19 (variants 0 to 3).
#pragma once

#include <cstdint>

#include "engine3d/camera.h"
#include "engine3d/math3d.h"
#include "engine3d/mesh.h"
#include "gfx2d/image.h"

// The cube of edge 2, posed and drawn once per visible lattice cell.
extern Mesh* cubeMesh;

// One lattice cell's drawing data.
struct CubeRecord {
  float key = 0.0f;     // 1 / view depth of the cell centre; positive
  uint32_t colour = 0;  // diffuse, 0x00RRGGBB
  Vec3 position{};      // world coordinates of the cell centre
  Vec3 scale{};         // the same value in all three components
  Quat rotation{0, 0, 0, 0};
};
// Room for more cells than the lattice's 125. cubeRecords is rebuilt every frame; cubeSortBuffer is
// the sort's scratch.
constexpr int kCubeRecordCapacity = 400;
extern CubeRecord cubeRecords[kCubeRecordCapacity];
extern CubeRecord cubeSortBuffer[kCubeRecordCapacity];
// How many of cubeRecords the last frame used.
extern int32_t cubeRecordCount;

// Builds the cube mesh the first time; later calls keep it. After the slab wave's set-up.
void setupCubeScene();

// The scene's timeline entry; reads picture, runTime, progress and variant. In variant 3 it stops
// the song on every frame.
void cubeScene(Image* picture, float time, float runTime, float progress, float frameDelta,
               int32_t variant);

// Sorts count records in place by the key's bit pattern as an unsigned integer, ascending (farthest
// cell first for positive keys), keeping the order of equal keys. scratch holds count records.
void radixSortCubes(CubeRecord* records, CubeRecord* scratch, int32_t count);

// A variant's factors: colour strength of the 3D part, row-noise strength, logo and title weight.
struct CubeFactors {
  float colour = 1.0f;
  float noise = 1.0f;
  float overlay = 1.0f;
};
CubeFactors cubeFactors(int32_t variant, float progress);

// Appends to out one record per lattice cell in front of the eye (view z > 0), built in ix, iy, iz
// order for the animation angle a = runTime / 4 and colour strength f; returns how many.
int32_t buildCubeRecords(const Matrix34& viewMatrix, float a, float f, CubeRecord* out);
