// The pixel kernels of the 2D library: one table of function pointers per instruction set.
#pragma once

#include <cstdint>

#include "base/kernel_level.h"

// One antialiased line as its kernel walks it: `count` pixel pairs, pair j at major coordinate
// major + j * majorStep and minor coordinate (minor + j * minorStep) >> 15. The minor coordinate is
// 17.15 fixed point (32768 = one pixel); its fraction is the partner pixel's share of the colour.
struct LineWalk {
  int32_t count = 0;
  int32_t major = 0;       // first column (mostly horizontal) or first row (mostly vertical)
  int32_t majorStep = 1;   // +1 or -1; mostly vertical lines always go down
  int32_t minor = 0;       // 17.15 row (mostly horizontal) or column (mostly vertical)
  int32_t minorStep = 0;   // 17.15 change of the minor coordinate per pair
  int32_t horizontal = 0;  // 1: the partner is one row below; 0: one pixel to the right
  uint32_t colour = 0;
};

// One disc as its kernel fills it. Squared distances are 20.12 fixed point (4096 = one square
// pixel), measured from the integer coordinates of each pixel.
struct DiscRaster {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open box, already inside the buffer
  int32_t e0 = 0;      // squared distance of (x0, y0) from the centre
  int32_t stepX0 = 0;  // e(x0 + 1, y) - e(x0, y); grows by 8192 per column
  int32_t stepY = 0;   // e(x, y0 + 1) - e(x, y0); grows by 8192 per row
  int32_t innerFx = 0, outerFx = 0;  // solid below inner, untouched from outer on
  int32_t fade = 0;    // trunc(4096 / (outer - inner)): k = ((e - innerFx) * fade) >> 16 runs 0..256
  uint32_t colour = 0;
};

// Blur coefficients per pixel byte (blue, green, red, fourth), Q14: 16383 follows the input almost
// at once, smaller values lag further behind.
struct BlurCoefficients {
  int16_t k[4] = {};
};

// Room for one line of blur state: four 16-bit words per pixel.
constexpr int kBlurLineCapacity = 1024;

// Every kernel works on raw pointers with byte pitches and pixel counts, and gives the same bytes
// in every table. Source and destination rectangles must not overlap.
struct PixelKernels {
  const char* name;
  // Stores value into byteCount / 4 consecutive pixels.
  void (*fillPixels)(uint32_t* dst, uint32_t value, int32_t byteCount);
  // Every byte: d = min(255, d + s).
  void (*addRect)(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                  int32_t w, int32_t h);
  // Colour channels: d = clamp(d + ((2s * k) >> 16), 0, 255), k a Q15 weight in -32767..32767;
  // the fourth byte is kept.
  void (*addScaledRect)(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                        int32_t w, int32_t h, int32_t k);
  // Every byte: d = min(255, d + the colour's byte).
  void (*addColourRect)(uint32_t* dst, int32_t dstPitch, int32_t w, int32_t h, uint32_t colour);
  // The forward-backward recursive filter over `lines` lines of `length` pixels (length at most
  // kBlurLineCapacity); pixelStep and lineStep are byte distances. scratch holds length entries.
  void (*blurLines)(uint32_t* first, int32_t pixelStep, int32_t lineStep, int32_t length,
                    int32_t lines, const BlurCoefficients& kc, int16_t (*scratch)[4]);
  // Colour channels: c = min(255, ((c * mul) >> 8) + add) with mul in 0..256 and add in 0..255;
  // the fourth byte becomes 0.
  void (*noiseRow)(uint32_t* row, int32_t w, int32_t mul, int32_t add);
  // Blends the pixel pairs of one line; pitch in bytes.
  void (*lineWalk)(uint32_t* pixels, int32_t pitch, const LineWalk& walk);
  // Fills one disc's box; pitch in bytes.
  void (*discFill)(uint32_t* pixels, int32_t pitch, const DiscRaster& disc);
  // planDisc (gfx2d/disc.h) for n discs of one colour: drawn[i] is what it returns for disc i, and
  // out[i] its plan where that is true.
  void (*planDiscs)(int32_t width, int32_t height, const float* cx, const float* cy,
                    const float* radius, int32_t n, uint32_t colour, DiscRaster* out, bool* drawn);
  // out[i] = smoothNoise(x[i]) (gfx2d/noise.h) for i < count, count a multiple of 4.
  void (*smoothNoise)(const float* x, float* out, int32_t count);
  // Blends colour through an 8-bit mask into w x h destination pixels, per colour channel
  //   d = ((d * (255 - m)) >> 8) + ((c * m) >> 8)
  // each product exact and shifted on its own, so full ink gives 254 for 255 and background
  // scales the destination by 255/256. The fourth byte is kept. Pitches in bytes.
  void (*coverageBlendRect)(const uint8_t* mask, int32_t maskPitch, uint32_t colour, uint32_t* dst,
                            int32_t dstPitch, int32_t w, int32_t h);
};

// The table of the kernel level in force (base/kernel_level.h).
const PixelKernels& pixelKernels();
// The table of one level, null above the best this machine runs: the scalar one holds the
// reference forms, written to read like their formulas; SSE2 has a twin of each, AVX2 of those
// that gain from wider registers.
const PixelKernels* pixelKernelsAt(KernelLevel level);

// The forms behind the tables.
void fillPixelsScalar(uint32_t* dst, uint32_t value, int32_t byteCount);
void addRectScalar(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                   int32_t w, int32_t h);
void addScaledRectScalar(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                         int32_t w, int32_t h, int32_t k);
void addColourRectScalar(uint32_t* dst, int32_t dstPitch, int32_t w, int32_t h, uint32_t colour);
void blurLinesScalar(uint32_t* first, int32_t pixelStep, int32_t lineStep, int32_t length,
                     int32_t lines, const BlurCoefficients& kc, int16_t (*scratch)[4]);
void noiseRowScalar(uint32_t* row, int32_t w, int32_t mul, int32_t add);
void lineWalkScalar(uint32_t* pixels, int32_t pitch, const LineWalk& walk);
void discFillScalar(uint32_t* pixels, int32_t pitch, const DiscRaster& disc);
void planDiscsScalar(int32_t width, int32_t height, const float* cx, const float* cy,
                     const float* radius, int32_t n, uint32_t colour, DiscRaster* out, bool* drawn);
void smoothNoiseScalar(const float* x, float* out, int32_t count);
void coverageBlendRectScalar(const uint8_t* mask, int32_t maskPitch, uint32_t colour,
                             uint32_t* dst, int32_t dstPitch, int32_t w, int32_t h);

#if defined(__SSE2__)
void fillPixelsSse2(uint32_t* dst, uint32_t value, int32_t byteCount);
void addRectSse2(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                 int32_t w, int32_t h);
void addScaledRectSse2(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                       int32_t w, int32_t h, int32_t k);
void addColourRectSse2(uint32_t* dst, int32_t dstPitch, int32_t w, int32_t h, uint32_t colour);
void blurLinesSse2(uint32_t* first, int32_t pixelStep, int32_t lineStep, int32_t length,
                   int32_t lines, const BlurCoefficients& kc, int16_t (*scratch)[4]);
void noiseRowSse2(uint32_t* row, int32_t w, int32_t mul, int32_t add);
void lineWalkSse2(uint32_t* pixels, int32_t pitch, const LineWalk& walk);
void discFillSse2(uint32_t* pixels, int32_t pitch, const DiscRaster& disc);
void planDiscsSse2(int32_t width, int32_t height, const float* cx, const float* cy,
                   const float* radius, int32_t n, uint32_t colour, DiscRaster* out, bool* drawn);
void smoothNoiseSse2(const float* x, float* out, int32_t count);
void coverageBlendRectSse2(const uint8_t* mask, int32_t maskPitch, uint32_t colour, uint32_t* dst,
                           int32_t dstPitch, int32_t w, int32_t h);
#endif
#if defined(__x86_64__) && defined(__SSE2__)
// Only to be called where the processor has AVX2.
void addScaledRectAvx2(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                       int32_t w, int32_t h, int32_t k);
void noiseRowAvx2(uint32_t* row, int32_t w, int32_t mul, int32_t add);
void discFillAvx2(uint32_t* pixels, int32_t pitch, const DiscRaster& disc);
void smoothNoiseAvx2(const float* x, float* out, int32_t count);
#endif
