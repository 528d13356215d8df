// The radial light-streak blur: smears a picture outward from a centre point, in place.
#pragma once

#include <cstdint>

#include "gfx2d/image.h"

// Fixed-point form of one streak pass. The picture is split at column ix and row iy into four
// quadrants; every pixel becomes
//   out = own * dropWeight / 32768 + bilinear(sample) * keepWeight / 32768
// where the sample point lies step / 65536 of the way from the centre to the pixel, read from the
// picture as already updated by this pass (rows and pixels go outward from the centre). The
// sample is carried to 1/128 of a level and the pixel truncated once, when it is stored
// (scenes/streak_blur_pixel.h): with keep up to 0.97 it stays within one level of the formula
// evaluated exactly.
struct StreakParams {
  int32_t ix = 0;          // 0..width: first column of the right half
  int32_t iy = 0;          // 0..height: first row of the lower half
  int32_t keepWeight = 0;  // Q15; keepWeight + dropWeight <= 32767
  int32_t dropWeight = 0;  // Q15
  int32_t step = 0;        // 16.16, 0..65536: sample distance from the centre per pixel of distance
};

// keep and scale as the scene gives them (0.97, 0.975): keep = trunc(keep * 65536) gives the Q15
// weights keep >> 1 and (65535 - keep) >> 1; step = trunc(scale * 65536). The centre is cut to the
// picture, so a centre on or beyond an edge leaves the quadrants on that side empty.
StreakParams makeStreakParams(int32_t width, int32_t height, float cx, float cy, float keep,
                              float scale);

// Every form of the kernel gives identical bytes. The scalar form visits the quadrants up-left,
// up-right, down-left, down-right; reads across a quadrant's edge only ever get a zero weight, so
// the SIMD form may do a whole row of both halves at once. Reads stay inside width x height.
void streakBlurScalar(uint32_t* pixels, int32_t pitch, int32_t width, int32_t height,
                      const StreakParams& params);
#if defined(__SSE2__)
void streakBlurSse2(uint32_t* pixels, int32_t pitch, int32_t width, int32_t height,
                    const StreakParams& params);
#endif
#if defined(__x86_64__) && defined(__SSE2__)
// The SSE2 kernel's walk with its independent rows eight pixels a step; only where the processor
// has AVX2.
void streakBlurAvx2(uint32_t* pixels, int32_t pitch, int32_t width, int32_t height,
                    const StreakParams& params);
#endif

// Each pixel collects 97 % of what lies 2.5 % nearer (cx, cy), so bright shapes draw long fading
// streaks pointing away from the centre. Works in place; the fourth byte of every pixel becomes 0.
// Runs the kernel of the level in force (scenes/kernels.h).
void radialStreakBlur(Image* image, float cx, float cy, float keep, float scale);
