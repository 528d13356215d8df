// SSE2 twin of the pixel fill: aligned 32-byte steps between a scalar head and tail, and the
// processor's string store for long fills.
#include "gfx2d/kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#if defined(__x86_64__) || defined(__i386__)
// From 1,024 pixels on, the string store `rep stosd` keeps pace with memset, where these vector
// stores take a quarter longer on the whole picture; on shorter runs its start-up costs more than
// it saves.
constexpr int32_t kStringFillPixels = 1024;
#endif

void fillPixelsSse2(uint32_t* dst, uint32_t value, int32_t byteCount) {
  int32_t count = byteCount / 4;
#if defined(__x86_64__) || defined(__i386__)
  if (count >= kStringFillPixels) {
    // The direction flag is clear at every call, as the ABI requires.
    void* d = dst;
    size_t n = size_t(count);
    asm volatile("rep stosl" : "+D"(d), "+c"(n) : "a"(value) : "memory");
    return;
  }
#endif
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
