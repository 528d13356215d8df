// The cloud floor's 16 x 16 block fill: texture coordinates and fog interpolated in 16.16.
#pragma once

#include <cstdint>

constexpr int kFloorBlockSize = 16;

// Interpolation state of the block being filled, all 16.16: u and v in texels (only bits 16..23
// select a texel, so they may wrap), shade 0..255 (255 no fog, 0 pure white). Left and right hold
// the current pixel row's edge values; the steps move them one row down. Shared by the two fills.
struct BlockEdges {
  int32_t uLeft, vLeft, shadeLeft;
  int32_t uLeftStep, vLeftStep, shadeLeftStep;
  int32_t uRight, vRight, shadeRight;
  int32_t uRightStep, vRightStep, shadeRightStep;
};

extern BlockEdges blockEdges;

// Moves the edges one pixel row down; texture coordinates wrap by design, so they are stepped
// modulo 2^32. Static, so that each file that calls it, the AVX2 one too, builds its own copy:
// shared inline code built for AVX2 could be the copy the linker keeps for all.
static inline void advanceBlockEdges(BlockEdges& e) {
  e.uLeft = int32_t(uint32_t(e.uLeft) + uint32_t(e.uLeftStep));
  e.vLeft = int32_t(uint32_t(e.vLeft) + uint32_t(e.vLeftStep));
  e.shadeLeft += e.shadeLeftStep;
  e.uRight = int32_t(uint32_t(e.uRight) + uint32_t(e.uRightStep));
  e.vRight = int32_t(uint32_t(e.vRight) + uint32_t(e.vRightStep));
  e.shadeRight += e.shadeRightStep;
}

// Fill the 16 x 16 block whose top-left pixel is pixels (rows width pixels apart) from blockEdges,
// advancing blockEdges down the block. Floor: blue cloud on black fading into white; sky: the
// sky palette's colour of the texel fading into white. The plain forms, which the SIMD twins are
// checked against; the scene takes the form of the kernel level in force (scenes/kernels.h).
void fillFloorBlockScalar(uint32_t* pixels, int width);
void fillSkyBlockScalar(uint32_t* pixels, int width);
#if defined(__SSE2__)
void fillFloorBlockSse2(uint32_t* pixels, int width);
void fillSkyBlockSse2(uint32_t* pixels, int width);
#endif
#if defined(__x86_64__) && defined(__SSE2__)
// Only to be called where the processor has AVX2.
void fillFloorBlockAvx2(uint32_t* pixels, int width);
void fillSkyBlockAvx2(uint32_t* pixels, int width);
#endif
