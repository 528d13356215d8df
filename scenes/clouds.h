// The cloud floor's procedural texture (four octaves of smoothed random bytes) and the sky palette.
#pragma once

#include <cstdint>

constexpr int kNoiseGridSize =
    32;  // noise grids are 32 x 32 bytes, row-major, wrapping at the edges
constexpr int kNoiseGridBytes = kNoiseGridSize * kNoiseGridSize;
constexpr int kCloudTextureSize = 256;  // the texture is 256 x 256 bytes, row-major
constexpr int kNoiseOctaves = 4;

// One octave of the texture: the grid the next refresh blends in, and the grid the texture reads.
struct NoiseOctave {
  uint8_t current[kNoiseGridBytes];
  uint8_t blended[kNoiseGridBytes];
};

// Raw random bytes of the grid being made.
extern uint8_t noiseScratch[kNoiseGridBytes];
extern NoiseOctave noiseOctaves[kNoiseOctaves];
// Texel (row j, column i) is cloudTexture[256 * j + i].
extern uint8_t cloudTexture[kCloudTextureSize * kCloudTextureSize];
// 0x00RRGGBB, entries 0..128 mid blue, brightening toward white above.
extern uint32_t skyPalette[256];

// dst[y][x] = the integer mean of the 3 x 3 scratch bytes around (x, y), wrapping at the edges.
void smoothNoiseGrid(const uint8_t* scratch, uint8_t* dst);
// Fills noiseScratch with the low bytes of 1,024 setupRandom values, then smooths it into dst.
void makeNoiseGrid(uint8_t* dst);
// Moves every octave's current grid into its blended grid, draws new current grids (4,096 random
// values), then composes the texture. Run makeNoiseGrid on the four current grids first.
void buildCloudTexture();
// Fills cloudTexture from the four blended grids only (no random draws).
void composeCloudTexture();
void buildSkyPalette();
