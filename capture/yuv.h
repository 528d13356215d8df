// RGB to Y'CbCr 4:2:0 (BT.601, limited range) for the H.264 encoder, in integer arithmetic so
// that every machine converts a frame to the same bytes.
#pragma once

#include <cstdint>

// Converts a width x height picture of 0x00RRGGBB pixels (pitch in bytes; the fourth byte is
// ignored); width and height are even. Each chroma sample is taken from the summed colour of its
// 2 x 2 block. The planes must not overlap the picture.
using ConvertToYuv420 = void (*)(const uint32_t* pixels, int pitch, int width, int height,
                                 uint8_t* y, int yPitch, uint8_t* u, int uPitch, uint8_t* v,
                                 int vPitch);

// The reference, one pixel at a time.
void convertToYuv420Scalar(const uint32_t* pixels, int pitch, int width, int height, uint8_t* y,
                           int yPitch, uint8_t* u, int uPitch, uint8_t* v, int vPitch);
#if defined(__SSE2__)
// Eight pixels at a time, the same bytes as the reference.
void convertToYuv420Sse2(const uint32_t* pixels, int pitch, int width, int height, uint8_t* y,
                         int yPitch, uint8_t* u, int uPitch, uint8_t* v, int vPitch);
#endif

// The fastest form this machine has.
extern const ConvertToYuv420 convertToYuv420;
