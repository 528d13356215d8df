// Numeric helpers for timing and randomness, and the per-row noise flicker built on them.
#pragma once

#include <cstdint>

#include "gfx2d/image.h"

// 0 below 0, 1 above 1, otherwise x.
float clamp01(float x);

// A fixed value in (-1, 1] for each n: the integer lattice hash every run repeats.
double noiseHash(int32_t n);

// noiseHash of a global counter that starts at 0, then counts up: the first call gives
// noiseHash(0). Not re-entrant.
double noiseNext();

// Puts noiseNext's counter back to 0.
void noiseReset();

// Cosine interpolation of noiseHash between trunc(x) and trunc(x) + 1; equals noiseHash(x) at an
// integer x.
float smoothNoise(float x);
#if defined(__SSE2__)
// smoothNoise of four values, the cosines two at a time in SIMD lanes: the same bits.
void smoothNoise4(const float x[4], float out[4]);
#endif

// Per-row brightness and contrast flicker, like a projected film, on the rows y .. y + rows - 1
// and columns x .. x + w - 1: every colour channel c of row i becomes
// min(255, ((c * mul_i) >> 8) + add_i) with mul_i and add_i drawn from four noise tracks that move
// with phase; the fourth byte becomes 0. strength in [0, 1] (clamped to it): 0 only scales every
// channel by 255/256. Rows and columns outside the image are left alone.
void rowNoisePass(Image* image, float phase, int32_t x, int32_t y, int32_t w, int32_t rows,
                  float strength);

struct PixelKernels;
// The same with a given kernel table, so that tests and benchmarks can compare the forms.
void rowNoisePass(const PixelKernels& kernels, Image* image, float phase, int32_t x, int32_t y,
                  int32_t w, int32_t rows, float strength);
