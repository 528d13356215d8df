// The display object the driver presents through: opens the 640 x 480 surface, copies pictures onto it.
#pragma once

#include <cstdint>

#include "gfx2d/image.h"

class Screen {
 public:
  int32_t depth = -1;  // bits per pixel of the open display, 32 or 24; -1 when closed
  ClipRect clip;       // (0, 0, width - 1, height - 1) of the open display

  ~Screen() { close(); }

  // 32 bits per pixel, else 24; false (depth unchanged) when neither can be had.
  bool open(int32_t width, int32_t height);
  // Copies sourceRect (inclusive, image pixel coordinates) of image with its top-left corner at
  // position, clipped to both; does nothing when closed, when nothing is left after clipping, or
  // when the surface cannot be locked.
  void present(const Image* image, const ClipRect& sourceRect, Vec2 position);
  void close();
};

// Copies h rows of w 32-bit pixels, all four bytes of each; w >= 1 and h >= 1.
void copyRectScalar(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, int32_t w,
                    int32_t h);
#if defined(__SSE2__)
void copyRectSse2(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, int32_t w,
                  int32_t h);
#endif
// The fastest of the two this machine has.
void copyRect(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, int32_t w,
              int32_t h);

// The 24-bit display path: blue, green and red bytes of each pixel, the fourth byte dropped.
void copyRectTo24(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, int32_t w,
                  int32_t h);
