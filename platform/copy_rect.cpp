// The present's kernels: a plain 32-bit copy, its SSE2 twin, and the 24-bit byte loop.
#include "platform/copy_rect.h"

#include <cstring>

#include "platform/kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void copyRectScalar(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, int32_t w,
                    int32_t h) {
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint32_t pixel;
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

// The C library's copy picks the best moves for the machine and the size: rows that follow each
// other in both surfaces go as one block, as the picture into a surface of its own width does.
void copyRectLibrary(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch,
                     int32_t w, int32_t h) {
  const size_t rowBytes = size_t(w) * 4;
  if (srcPitch == dstPitch && size_t(srcPitch) == rowBytes) {
    std::memcpy(dst, src, rowBytes * size_t(h));
    return;
  }
  for (int32_t y = 0; y < h; ++y) {
    std::memcpy(dst, src, rowBytes);
    src += srcPitch;
    dst += dstPitch;
  }
}

void copyRect(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, int32_t w,
              int32_t h) {
  platformKernels().copyRect(src, srcPitch, dst, dstPitch, w, h);
}

void copyRectTo24(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, int32_t w,
                  int32_t h) {
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = src;
    uint8_t* d = dst;
    for (int32_t x = 0; x < w; ++x) {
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
