// SSE2 twin of the pixel fill: aligned 32-byte steps between a scalar head and tail.
#include "gfx2d/kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

void fillPixelsSse2(uint32_t* dst, uint32_t value, int32_t byteCount) {
  int32_t count = byteCount / 4;
  int32_t i = 0;
  while (i < count && (reinterpret_cast<uintptr_t>(dst + i) & 15) != 0) dst[i++] = value;
  const __m128i v = _mm_set1_epi32(int32_t(value));
  for (; i + 8 <= count; i += 8) {
    _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), v);
    _mm_store_si128(reinterpret_cast<__m128i*>(dst + i + 4), v);
  }
  for (; i < count; ++i) dst[i] = value;
}
#endif
