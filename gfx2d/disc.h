// Antialiased filled discs: solid to radius - 1, fading to nothing at radius + 1.
#pragma once

#include <cstdint>

#include "gfx2d/kernels.h"

// Draws a disc centred on (cx, cy) into a raw buffer of width x height pixels with a byte pitch,
// clipped to the buffer. Inside radius - 1 pixels become the colour word; out to radius + 1 the
// colour's weight falls linearly in squared distance, and those pixels get a fourth byte of 0.
// Discs with a radius above kMaxDiscRadius (the squared distances would overflow), a centre beyond
// kMaxDiscCentre or any of the three not a finite number draw nothing.
constexpr float kMaxDiscRadius = 500.0f;
constexpr float kMaxDiscCentre = 16777216.0f;  // 2^24: no supported disc reaches a buffer from there
void drawDisc(uint32_t* pixels, int32_t pitch, int32_t width, int32_t height, float cx, float cy,
              float radius, uint32_t colour);

// Works out the clipped box and the fixed-point distances drawDisc fills. False when nothing is
// drawn.
bool planDisc(int32_t width, int32_t height, float cx, float cy, float radius, uint32_t colour,
              DiscRaster* disc);

// planDisc for n discs of one colour: drawn[i] is what planDisc returns for disc i, and out[i] its
// plan where that is true. SSE2 lanes, four discs at a time, give the plain form's bits; plain or
// the scalar kernel level asks for the plain form.
void planDiscs(int32_t width, int32_t height, const float* cx, const float* cy,
               const float* radius, int32_t n, uint32_t colour, DiscRaster* out, bool* drawn,
               bool plain = false);
