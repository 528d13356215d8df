// Cloud texture and sky palette for the cloud floor scene, made once from setupRandom.
#include "scenes/clouds.h"

#include <cmath>
#include <cstring>

#include "base/portable_math.h"
#include "base/random_sequence.h"

uint8_t noiseScratch[kNoiseGridBytes];
NoiseOctave noiseOctaves[kNoiseOctaves];
uint8_t cloudTexture[kCloudTextureSize * kCloudTextureSize];
uint32_t skyPalette[256];

namespace {

constexpr int kWrap = kNoiseGridSize - 1;

inline int gridAt(const uint8_t* grid, int y, int x) {
  return grid[(y & kWrap) * kNoiseGridSize + (x & kWrap)];
}

}  // namespace

void smoothNoiseGrid(const uint8_t* scratch, uint8_t* dst) {
  for (int y = 0; y < kNoiseGridSize; ++y) {
    for (int x = 0; x < kNoiseGridSize; ++x) {
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) sum += gridAt(scratch, y + dy, x + dx);
      dst[y * kNoiseGridSize + x] = static_cast<uint8_t>(sum / 9);
    }
  }
}

void makeNoiseGrid(uint8_t* dst) {
  for (uint8_t& byte : noiseScratch) byte = static_cast<uint8_t>(randomNext(&setupRandom) & 0xFF);
  smoothNoiseGrid(noiseScratch, dst);
}

void buildCloudTexture() {
  for (NoiseOctave& octave : noiseOctaves) {
    std::memcpy(octave.blended, octave.current, sizeof octave.blended);
    // The new current grid is never read: drawing it only moves the shared random sequence on.
    makeNoiseGrid(octave.current);
  }
  composeCloudTexture();
}

// Four octaves: G0 unfiltered every texel, then G3, G2, G1 bilinearly over cells of 8, 4 and 2
// texels. The bilinear weights run 0..255 (not 256), so a constant grid g sums to 65025 g.
void composeCloudTexture() {
  const uint8_t* g0 = noiseOctaves[0].blended;
  for (int j = 0; j < kCloudTextureSize; ++j) {
    for (int i = 0; i < kCloudTextureSize; ++i) {
      int32_t v = 17 * gridAt(g0, j, i);
      for (int k = 5; k <= 7; ++k) {
        const uint8_t* g = noiseOctaves[8 - k].blended;  // k 5, 6, 7 read G3, G2, G1
        const int b = 8 - k;
        const int gx = i >> b, gy = j >> b;
        const int32_t fx = (i << k) & 0xFF, fy = (j << k) & 0xFF;
        const int32_t s =
            (gridAt(g, gy, gx) * (255 - fx) + gridAt(g, gy, gx + 1) * fx) * (255 - fy) +
            (gridAt(g, gy + 1, gx) * (255 - fx) + gridAt(g, gy + 1, gx + 1) * fx) * fy;
        // 136 s leaves the signed 32-bit range above an interpolated value of about 242.8; the
        // product is formed in 64 bits so such grids still give the exact sum.
        v += static_cast<int32_t>((int64_t{136} * s) >> (k + 11));
      }
      cloudTexture[kCloudTextureSize * j + i] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
  }
}

void buildSkyPalette() {
  const float base = 0.99f;  // the float 0.9900000095367432, raised in double precision
  for (int n = 0; n < 256; ++n) {
    const int e = n > 128 ? n - 128 : 0;
    const float a = 1.0f - static_cast<float>(portablePow(static_cast<double>(base), e));
    const float b = 1.0f - a;
    const uint32_t red = static_cast<uint32_t>(255 * a + 41 * b);
    const uint32_t green = static_cast<uint32_t>(255 * a + 75 * b);
    const uint32_t blue = static_cast<uint32_t>(255 * a + 160 * b);
    skyPalette[n] = red << 16 | green << 8 | blue;
  }
}
