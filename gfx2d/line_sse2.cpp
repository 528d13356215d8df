// SSE2 twin of the line's pair walk: a pixel and its partner blended in one register.
#include "gfx2d/kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

// One walk, its direction fixed at compile time; the walk's fields are read once, into locals,
// since the pixel stores could otherwise alias them.
template <bool kHorizontal>
void walkPairs(uint32_t* pixels, int32_t stride, const LineWalk walk) {
  const __m128i zero = _mm_setzero_si128();
  // Words 0..3 belong to the pixel, 4..7 to its partner. 32767 - f is f XOR 32767 for f in 0..32767.
  const __m128i flipPartner = _mm_set_epi16(32767, 32767, 32767, 32767, 0, 0, 0, 0);
  const __m128i flipPixel = _mm_set_epi16(0, 0, 0, 0, 32767, 32767, 32767, 32767);
  const __m128i colour2 =
      _mm_slli_epi16(_mm_unpacklo_epi8(_mm_set1_epi32(int32_t(walk.colour)), zero), 1);
  const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
  const int64_t partner = kHorizontal ? stride : 1;
  int32_t major = walk.major;
  int32_t minor = walk.minor;
  for (int32_t j = 0; j < walk.count; ++j) {
    const int32_t column = kHorizontal ? major : minor >> 15;
    const int32_t row = kHorizontal ? minor >> 15 : major;
    uint32_t* p = pixels + int64_t(row) * stride + column;
    uint32_t* q = p + partner;
    __m128i f = _mm_set1_epi16(int16_t(minor & 0x7FFF));
    // A mostly vertical line's partner is the next pixel: the pair is one 8-byte word.
    const __m128i pair =
        kHorizontal
            ? _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(*p)), _mm_cvtsi32_si128(int32_t(*q)))
            : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    __m128i words = _mm_slli_epi16(_mm_unpacklo_epi8(pair, zero), 1);
    __m128i kept = _mm_mulhi_epi16(words, _mm_xor_si128(f, flipPartner));
    __m128i added = _mm_mulhi_epi16(colour2, _mm_xor_si128(f, flipPixel));
    __m128i out = _mm_and_si128(_mm_packus_epi16(_mm_add_epi16(kept, added), zero), colourBytes);
    if (kHorizontal) {
      *p = uint32_t(_mm_cvtsi128_si32(out));
      *q = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(out, 4)));
    } else {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p), out);
    }
    major += walk.majorStep;
    minor += walk.minorStep;
  }
}

}  // namespace

void lineWalkSse2(uint32_t* pixels, int32_t pitch, const LineWalk& walk) {
  if (walk.horizontal)
    walkPairs<true>(pixels, pitch / 4, walk);
  else
    walkPairs<false>(pixels, pitch / 4, walk);
}
#endif
