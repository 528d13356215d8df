// Screen: open at 32 or 24 bits, present with clipping, the 32-bit copy kernels and the 24-bit path.
#include "platform/screen.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/xp.h"

// Opens the display, 32 bits first and 24 as the fallback, and puts clipped rectangles of 32-bit
// images on it. What open stores in depth and clip steers every later present: depth picks the
// copy routine and clip gives the destination size. A present works out integer origins and sizes,
// has them clipped, and holds the display lock for one copy. The copy routines step source and
// destination by separate pitches, so the two may differ in width.
bool Screen::open(int32_t width, int32_t height) {
  int32_t bits = 32;
  if (xp_display_open(width, height, 32) != 0) {
    if (xp_display_open(width, height, 24) != 0) return false;
    bits = 24;
  }
  depth = bits;
  clip.left = 0.0f;
  clip.top = 0.0f;
  clip.right = float(width - 1);
  clip.bottom = float(height - 1);
  return true;
}

void Screen::present(const Image* image, const ClipRect& sourceRect, Vec2 position) {
  if (depth != 24 && depth != 32) return;
  // Clip edges are inclusive, hence the + 1: 0 to 639 is 640 pixels. int() drops any fraction.
  int srcW = int(image->clip.right - image->clip.left + 1.0f);
  int srcH = int(image->clip.bottom - image->clip.top + 1.0f);
  int dstW = int(clip.right - clip.left + 1.0f);
  int dstH = int(clip.bottom - clip.top + 1.0f);
  int sx = int(sourceRect.left);
  int sy = int(sourceRect.top);
  int dx = int(position.x);
  int dy = int(position.y);
  int w = int(sourceRect.right - sourceRect.left + 1.0f);
  int h = int(sourceRect.bottom - sourceRect.top + 1.0f);
  // Decided before the lock, because the unlock is what presents a frame: a picture clipped away
  // entirely costs none.
  if (!clipBlit(sx, sy, dx, dy, w, h, srcW, srcH, dstW, dstH)) return;

  uint8_t* bits = nullptr;
  int32_t pitch = 0;
  if (xp_display_lock(&bits, &pitch) != 0) return;
  // The source has 4 bytes per pixel at either depth; only the destination step changes. Column 10
  // is byte 40 in the image and byte 30 on a 24-bit display. intptr_t keeps the row offset in
  // pointer width.
  const uint8_t* src =
      reinterpret_cast<const uint8_t*>(image->pixels) + intptr_t(image->pitch) * sy + 4 * sx;
  uint8_t* dst = bits + intptr_t(pitch) * dy;
  if (depth == 24) {
    copyRectTo24(src, image->pitch, dst + 3 * dx, pitch, w, h);
  } else {
    copyRect(src, image->pitch, dst + 4 * dx, pitch, w, h);
  }
  xp_display_unlock();
}

void Screen::close() {
  xp_display_close();
  // Makes present return early until the next successful open.
  depth = -1;
}

void copyRectScalar(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, int32_t w,
                    int32_t h) {
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint32_t pixel;
      // Going through memcpy lets byte buffers of any alignment be read as 32-bit pixels.
      std::memcpy(&pixel, src + 4 * x, 4);
      std::memcpy(dst + 4 * x, &pixel, 4);
    }
    src += srcPitch;
    dst += dstPitch;
  }
}

#if defined(__SSE2__)
// Four pixels per 16-byte move; surfaces carry no alignment promise, so the moves are unaligned.
void copyRectSse2(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, int32_t w,
                  int32_t h) {
  for (int32_t y = 0; y < h; ++y) {
    int32_t x = 0;
    // A row of 23 pixels takes one round of 16 here, one of 4 below, and 3 single pixels; nothing
    // past w is read or written.
    for (; x + 16 <= w; x += 16) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x + 16));
      __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x + 32));
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x + 48));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * x), a);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * x + 16), b);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * x + 32), c);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * x + 48), d);
    }
    for (; x + 4 <= w; x += 4) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * x), a);
    }
    for (; x < w; ++x) {
      uint32_t pixel;
      std::memcpy(&pixel, src + 4 * x, 4);
      std::memcpy(dst + 4 * x, &pixel, 4);
    }
    src += srcPitch;
    dst += dstPitch;
  }
}
#endif

void copyRect(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, int32_t w,
              int32_t h) {
#if defined(__SSE2__)
  // Chosen when compiling, with no processor check at run time.
  copyRectSse2(src, srcPitch, dst, dstPitch, w, h);
#else
  copyRectScalar(src, srcPitch, dst, dstPitch, w, h);
#endif
}

void copyRectTo24(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, int32_t w,
                  int32_t h) {
  for (int32_t y = 0; y < h; ++y) {
    // s and d walk the pixels while src and dst stay at the row start, so adding a pitch lands on
    // the next row whatever padding follows the pixels.
    const uint8_t* s = src;
    uint8_t* d = dst;
    for (int32_t x = 0; x < w; ++x) {
      // On a little-endian machine 0x00112233 lies in memory as 33 22 11 00, and the first three
      // bytes are written.
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      s += 4;
      d += 3;
    }
    src += srcPitch;
    dst += dstPitch;
  }
}
