// The present's pixel kernels: 32-bit row copies (scalar, SSE2, the C library's) and the 24-bit
// conversion.
#pragma once

#include <cstdint>

// Copies h rows of w 32-bit pixels, all four bytes of each; w >= 1 and h >= 1.
void copyRectScalar(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, int32_t w,
                    int32_t h);
#if defined(__SSE2__)
void copyRectSse2(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, int32_t w,
                  int32_t h);
#endif
// The C library's copy, row by row or, where the rows follow each other in both, as one block.
void copyRectLibrary(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch,
                     int32_t w, int32_t h);
// The form of the kernel level in force (platform/kernels.h): the plain one at the scalar level,
// the C library's above it.
void copyRect(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, int32_t w,
              int32_t h);

// The 24-bit display path: blue, green and red bytes of each pixel, the fourth byte dropped.
void copyRectTo24(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, int32_t w,
                  int32_t h);
