// SSE2 twins of the additive blit kernels: four pixels per step, the remainder per pixel.
#include "gfx2d/kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <type_traits>

#include "gfx2d/pixel_ops.h"

// Performs the additive blit kernels on four pixels at a time with unaligned loads and stores, so
// a row may start at any pixel. The kernels walk rows by byte pitch and finish leftover pixels
// with the scalar pixel operations, which the vector arithmetic has to match bit for bit. Weighted
// adds widen bytes to 16-bit words and choose one of two multiplies by the sign of k.
static inline __m128i load4(const uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

static inline void store4(uint32_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// The pitch is in bytes, so the pointer steps as bytes; Byte follows T's constness because
// reinterpret_cast cannot drop const.
template <typename T>
static inline T* advance(T* p, int32_t pitch) {
  using Byte = typename std::conditional<std::is_const<T>::value, const uint8_t, uint8_t>::type;
  return reinterpret_cast<T*>(reinterpret_cast<Byte*>(p) + pitch);
}

void addRectSse2(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                 int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y, src = advance(src, srcPitch), dst = advance(dst, dstPitch)) {
    int32_t x = 0;
    for (; x + 8 <= w; x += 8) {
      __m128i a = _mm_adds_epu8(load4(dst + x), load4(src + x));
      __m128i b = _mm_adds_epu8(load4(dst + x + 4), load4(src + x + 4));
      store4(dst + x, a);
      store4(dst + x + 4, b);
    }
    for (; x + 4 <= w; x += 4) store4(dst + x, _mm_adds_epu8(load4(dst + x), load4(src + x)));
    for (; x < w; ++x) dst[x] = pixel::addSaturated(dst[x], src[x]);
  }
}

// Two pixels of words: d + ((2s * k) >> 16), k in the three colour words and 0 in the fourth.
static inline __m128i addScaledWords(__m128i d, __m128i s, __m128i k) {
  // s = 200 doubles to 400, which fits a signed word; with k = -16383 the high half is -100, the
  // product rounded down.
  return _mm_add_epi16(d, _mm_mulhi_epi16(_mm_slli_epi16(s, 1), k));
}

// The same for k >= 0 with 2k as an unsigned weight: the high half of s * 2k needs no doubling.
static inline __m128i addScaledWordsPositive(__m128i d, __m128i s, __m128i k2) {
  // With k = 32767, k2 is 65534 and s = 255 adds 254; a signed multiply would read that weight as
  // -2.
  return _mm_add_epi16(d, _mm_mulhi_epu16(s, k2));
}

template <bool positive>
static void addScaledRows(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                          int32_t w, int32_t h, int32_t k) {
  const __m128i zero = _mm_setzero_si128();
  const int16_t kw = positive ? int16_t(uint16_t(2 * k)) : int16_t(k);
  // _mm_set_epi16 lists words from the highest down, so the zeros fall on the fourth byte of both
  // pixels and leave it as it was.
  const __m128i kv = _mm_set_epi16(0, kw, kw, kw, 0, kw, kw, kw);
  for (int32_t y = 0; y < h; ++y, src = advance(src, srcPitch), dst = advance(dst, dstPitch)) {
    int32_t x = 0;
    for (; x + 4 <= w; x += 4) {
      __m128i s = load4(src + x);
      __m128i d = load4(dst + x);
      __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
      __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
      __m128i lo = positive ? addScaledWordsPositive(dLo, sLo, kv) : addScaledWords(dLo, sLo, kv);
      __m128i hi = positive ? addScaledWordsPositive(dHi, sHi, kv) : addScaledWords(dHi, sHi, kv);
      // Packing saturates signed words to 0..255, which clamps both ends: 250 + 99 gives 255 and
      // 50 - 100 gives 0.
      store4(dst + x, _mm_packus_epi16(lo, hi));
    }
    for (; x < w; ++x) dst[x] = pixel::addScaled(dst[x], src[x], k);
  }
}

void addScaledRectSse2(const uint32_t* src, int32_t srcPitch, uint32_t* dst, int32_t dstPitch,
                       int32_t w, int32_t h, int32_t k) {
  if (k >= 0)
    addScaledRows<true>(src, srcPitch, dst, dstPitch, w, h, k);
  else
    addScaledRows<false>(src, srcPitch, dst, dstPitch, w, h, k);
}

void addColourRectSse2(uint32_t* dst, int32_t dstPitch, int32_t w, int32_t h, uint32_t colour) {
  // The repeated colour includes its fourth byte, so that channel is added and saturates too.
  const __m128i c = _mm_set1_epi32(int32_t(colour));
  for (int32_t y = 0; y < h; ++y, dst = advance(dst, dstPitch)) {
    int32_t x = 0;
    for (; x + 8 <= w; x += 8) {
      store4(dst + x, _mm_adds_epu8(load4(dst + x), c));
      store4(dst + x + 4, _mm_adds_epu8(load4(dst + x + 4), c));
    }
    for (; x + 4 <= w; x += 4) store4(dst + x, _mm_adds_epu8(load4(dst + x), c));
    for (; x < w; ++x) dst[x] = pixel::addSaturated(dst[x], colour);
  }
}
#endif
