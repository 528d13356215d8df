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

// Rim pixels of a group with squared distances ev: each colour byte c + floor((p - c) k / 256),
// which is the plain form's (c (256 - k) + p k) >> 8, the fourth byte 0. (p - c) 128 and 2k fit
// 16 bits, and their product's high half is (p - c) k / 256 rounded down.
inline __m256i rimGroup(__m256i p, __m256i ev, const DiscLanes& d) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i k =
      _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(ev, d.inner), d.fade), 16);
  // k is at most 256 in the rim; other lanes are replaced by the caller whatever they hold.
  const __m256i k2 = _mm256_add_epi32(k, k);
  const __m256i kWordsLo = _mm256_shuffle_epi8(
      k2, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5,  // pixels 0, 1 | 4, 5
                           0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5));
  const __m256i kWordsHi = _mm256_shuffle_epi8(
      k2, _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13,  // 2, 3 | 6, 7
                           8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13));
  const __m256i lo = _mm256_add_epi16(
      d.colourWords,
      _mm256_mulhi_epi16(
          _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(p, zero), d.colourWords), 7),
          kWordsLo));
  const __m256i hi = _mm256_add_epi16(
      d.colourWords,
      _mm256_mulhi_epi16(
          _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(p, zero), d.colourWords), 7),
          kWordsHi));
  return _mm256_and_si256(_mm256_packus_epi16(lo, hi), d.colourBytes);
}

// Solid lanes take the colour, rim lanes the blend, the rest keep p.
inline __m256i discGroup(__m256i p, __m256i ev, __m256i solid, __m256i touched,
                         const DiscLanes& d) {
  return _mm256_blendv_epi8(_mm256_blendv_epi8(p, rimGroup(p, ev, d), touched), d.colour, solid);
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
