// AVX2 twin of the disc fill: eight columns per step, each classed as inside, rim or outside; a
// row's last one to eight columns go through a mask, so a small disc is one step per row.
//
// This file alone is compiled for AVX2 and is only reached after a processor check. It includes no
// shared inline code: a copy of such code built here could be the one the linker keeps for all.
#include "gfx2d/kernels.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>

namespace {

struct DiscLanes {
  __m256i colour, colourWords, colourBytes, inner, outer, fade;
};

// Eight pixels' words, four per pixel (pixels 0, 1 | 4, 5 or 2, 3 | 6, 7 of a group of eight):
// (c * (256 - k) + p * k) >> 8, which stays below 65536.
inline __m256i rimWords(__m256i p, __m256i c, __m256i k) {
  __m256i colourWeight = _mm256_sub_epi16(_mm256_set1_epi16(256), k);
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(c, colourWeight), _mm256_mullo_epi16(p, k)), 8);
}

// Rim pixels of a group with squared distances ev: the plain form's blend, the fourth byte 0.
inline __m256i rimGroup(__m256i p, __m256i ev, const DiscLanes& d) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i k32 = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(ev, d.inner), d.fade), 16);
  // k fits 16 bits in the rim; other lanes are replaced by the caller whatever it holds.
  const __m256i k16 = _mm256_packs_epi32(k32, k32);
  const __m256i kPairs = _mm256_unpacklo_epi16(k16, k16);  // k of 0 0 1 1 2 2 3 3 | 4 ... 7
  const __m256i kWordsLo = _mm256_unpacklo_epi32(kPairs, kPairs);
  const __m256i kWordsHi = _mm256_unpackhi_epi32(kPairs, kPairs);
  const __m256i lo = rimWords(_mm256_unpacklo_epi8(p, zero), d.colourWords, kWordsLo);
  const __m256i hi = rimWords(_mm256_unpackhi_epi8(p, zero), d.colourWords, kWordsHi);
  return _mm256_and_si256(_mm256_packus_epi16(lo, hi), d.colourBytes);
}

// Solid lanes take the colour, rim lanes the blend, the rest keep p.
inline __m256i discGroup(__m256i p, __m256i ev, __m256i solid, __m256i touched,
                         const DiscLanes& d) {
  const __m256i rim = rimGroup(p, ev, d);
  const __m256i out = _mm256_or_si256(_mm256_and_si256(solid, d.colour),
                                      _mm256_andnot_si256(solid, _mm256_and_si256(touched, rim)));
  return _mm256_or_si256(out, _mm256_andnot_si256(touched, p));
}

}  // namespace

void discFillAvx2(uint32_t* pixels, int32_t pitch, const DiscRaster& disc) {
  const int32_t width = disc.x1 - disc.x0;
  if (width <= 0) return;
  DiscLanes d;
  d.colour = _mm256_set1_epi32(int32_t(disc.colour));
  d.colourWords = _mm256_unpacklo_epi8(d.colour, _mm256_setzero_si256());
  d.colourBytes = _mm256_set1_epi32(0x00FFFFFF);
  d.inner = _mm256_set1_epi32(disc.innerFx);
  d.outer = _mm256_set1_epi32(disc.outerFx);
  d.fade = _mm256_set1_epi32(disc.fade);
  // Column j of a group has e_j = e + j stepX + 8192 j (j - 1) / 2 and stepX_j = stepX + 8192 j;
  // eight columns on, e grows by the eight steps in between. The sums wrap like the plain form's.
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i lanePairs = _mm256_setr_epi32(0, 0, 1, 3, 6, 10, 15, 21);  // j (j - 1) / 2
  const __m256i stepOf8 = _mm256_set1_epi32(8 * 8192);
  const __m256i rise8 = _mm256_set1_epi32(28 * 8192);
  const int32_t stride = pitch / 4;
  // Every row starts its columns with the same steps, and ends on the same partial group.
  const __m256i stepX = _mm256_set1_epi32(disc.stepX0);
  const __m256i firstSteps = _mm256_add_epi32(stepX, _mm256_slli_epi32(lanes, 13));
  const __m256i firstOffsets =
      _mm256_add_epi32(_mm256_mullo_epi32(lanes, stepX), _mm256_slli_epi32(lanePairs, 13));
  const int32_t wholeGroups = (width - 1) / 8;
  const int32_t lastX = 8 * wholeGroups;
  const __m256i lastMask = _mm256_cmpgt_epi32(_mm256_set1_epi32(width - lastX), lanes);
  int32_t rowStart = disc.e0;
  int32_t stepY = disc.stepY;
  for (int32_t y = disc.y0; y < disc.y1; ++y) {
    uint32_t* row = pixels + int64_t(y) * stride + disc.x0;
    __m256i sx = firstSteps;
    __m256i ev = _mm256_add_epi32(_mm256_set1_epi32(rowStart), firstOffsets);
    for (int32_t x = 0; x < lastX; x += 8) {
      const __m256i solid = _mm256_cmpgt_epi32(d.inner, ev);
      const __m256i touched = _mm256_cmpgt_epi32(d.outer, ev);
      if (_mm256_movemask_epi8(touched) != 0) {
        __m256i* at = reinterpret_cast<__m256i*>(row + x);
        if (_mm256_movemask_epi8(solid) == -1) {
          _mm256_storeu_si256(at, d.colour);
        } else {
          _mm256_storeu_si256(at, discGroup(_mm256_loadu_si256(at), ev, solid, touched, d));
        }
      }
      ev = _mm256_add_epi32(ev, _mm256_add_epi32(_mm256_slli_epi32(sx, 3), rise8));
      sx = _mm256_add_epi32(sx, stepOf8);
    }
    // The lanes past the row's end are neither read nor written.
    int* at = reinterpret_cast<int*>(row + lastX);
    const __m256i p = _mm256_maskload_epi32(at, lastMask);
    const __m256i solid = _mm256_cmpgt_epi32(d.inner, ev);
    const __m256i touched = _mm256_cmpgt_epi32(d.outer, ev);
    _mm256_maskstore_epi32(at, lastMask, discGroup(p, ev, solid, touched, d));
    rowStart += stepY;
    stepY += 8192;
  }
}

#endif
