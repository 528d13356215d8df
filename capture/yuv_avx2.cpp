// AVX2 twins of the RGB to Y'CbCr 4:2:0 conversions: sixteen pixels of a pair of rows per step, and
// the steps of the conversion at the screen's size for an enlarged screen.
//
// This file alone is compiled for AVX2 and is only reached after a processor check. It includes no
// shared inline code: a copy of such code built here could be the one the linker keeps for all.
#include <cstdint>

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>

namespace {

// Pixels 0..3 and 8..11 of sixteen (first) and 4..7 and 12..15 (second): in this order the
// in-lane packs and horizontal adds below come out in column order.
struct Halves {
  __m256i first, second;
};

inline Halves loadHalves(const uint32_t* p) {
  auto at = [p](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)); };
  return {_mm256_inserti128_si256(_mm256_castsi128_si256(at(0)), at(8), 1),
          _mm256_inserti128_si256(_mm256_castsi128_si256(at(4)), at(12), 1)};
}

// A 32-bit lane of the 16-bit words [low, high], for multiplying [b, r] or [g, 0] words.
inline __m256i wordPair(int low, int high) {
  return _mm256_set1_epi32(static_cast<int32_t>(uint32_t(uint16_t(high)) << 16 | uint16_t(low)));
}

// Per pixel, a 32-bit lane holding the 16-bit words [b, r]; and one holding [g, 0].
inline __m256i blueRed(__m256i p) { return _mm256_and_si256(p, _mm256_set1_epi32(0x00FF00FF)); }

inline __m256i green(__m256i p) {
  const __m256i pick =
      _mm256_setr_epi8(1, -1, -1, -1, 5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1,  //
                       1, -1, -1, -1, 5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1);
  return _mm256_shuffle_epi8(p, pick);
}

// Y' per 32-bit lane: (25 b + 66 r + 129 g + 128 + (16 << 8)) >> 8, the plain form's value.
inline __m256i lumaOf(__m256i br, __m256i g) {
  __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(br, wordPair(25, 66)),
                                 _mm256_madd_epi16(g, wordPair(129, 0)));
  return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(128 + (16 << 8))), 8);
}

// Chroma per 32-bit lane from block sums: (kb b + kr r + kg g + bias) >> 10, always positive.
inline __m256i chromaOf(__m256i br, __m256i g, int kb, int kr, int kg) {
  constexpr int kChromaBias = 512 + (128 << 10);
  __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(br, wordPair(kb, kr)),
                                 _mm256_madd_epi16(g, wordPair(kg, 0)));
  return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(kChromaBias)), 10);
}

// Eight Cb and eight Cr values (32-bit lanes, column order) as bytes into their rows.
inline void storeChroma(__m256i cb, __m256i cr, uint8_t* uRow, uint8_t* vRow) {
  // Bytes Cb 0..3, Cr 0..3 in lane 0 and Cb 4..7, Cr 4..7 in lane 1, gathered into Cb 0..7 and
  // Cr 0..7.
  __m256i packed = _mm256_packs_epi32(cb, cr);
  packed = _mm256_packus_epi16(packed, packed);
  __m128i chroma = _mm256_castsi256_si128(
      _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 0, 4, 1, 5)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(uRow), chroma);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(vRow), _mm_srli_si128(chroma, 8));
}

}  // namespace

// Columns from x0 on, sixteen at a time, of one pair of rows; returns the first column left undone.
int convertRowPairAvx2(const uint32_t* top, const uint32_t* bottom, int x0, int width,
                       uint8_t* yTop, uint8_t* yBottom, uint8_t* uRow, uint8_t* vRow) {
  // The next pair of rows is fetched while this one is converted: a screen the tool has not just
  // drawn comes from memory at a third of the speed otherwise. A fetch past the picture's last
  // row is harmless: a prefetch never faults.
  const uintptr_t pitch = reinterpret_cast<uintptr_t>(bottom) - reinterpret_cast<uintptr_t>(top);
  const uintptr_t nextTop = reinterpret_cast<uintptr_t>(bottom) + pitch;
  int x = x0;
  for (; x + 16 <= width; x += 16) {
    _mm_prefetch(reinterpret_cast<const char*>(nextTop + 4 * uintptr_t(x)), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(nextTop + pitch + 4 * uintptr_t(x)), _MM_HINT_T0);
    Halves t = loadHalves(top + x), b = loadHalves(bottom + x);
    __m256i brT1 = blueRed(t.first), brT2 = blueRed(t.second);
    __m256i brB1 = blueRed(b.first), brB2 = blueRed(b.second);
    __m256i gT1 = green(t.first), gT2 = green(t.second);
    __m256i gB1 = green(b.first), gB2 = green(b.second);

    // The packs keep to their 128-bit lanes (top 0..7, bottom 0..7 | top 8..15, bottom 8..15);
    // one permute puts the rows in order.
    __m256i lumaTop = _mm256_packs_epi32(lumaOf(brT1, gT1), lumaOf(brT2, gT2));
    __m256i lumaBottom = _mm256_packs_epi32(lumaOf(brB1, gB1), lumaOf(brB2, gB2));
    __m256i luma = _mm256_permute4x64_epi64(_mm256_packus_epi16(lumaTop, lumaBottom), 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(yTop + x), _mm256_castsi256_si128(luma));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(yBottom + x), _mm256_extracti128_si256(luma, 1));

    // Column sums stay below 2 * 255 and block sums below 4 * 255: no word carries into the next.
    __m256i br = _mm256_hadd_epi32(_mm256_add_epi32(brT1, brB1), _mm256_add_epi32(brT2, brB2));
    __m256i g = _mm256_hadd_epi32(_mm256_add_epi32(gT1, gB1), _mm256_add_epi32(gT2, gB2));
    storeChroma(chromaOf(br, g, 112, -38, -74), chromaOf(br, g, -18, 112, -94), uRow + x / 2,
                vRow + x / 2);
  }
  return x;
}

// The scaled conversion's steps (yuv.h, ScaledYuv420): one row's luma at the screen's size, sixteen
// pixels at a time.
int lumaRowAvx2(const uint32_t* src, int width, uint8_t* out) {
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    Halves h = loadHalves(src + x);
    __m256i words = _mm256_packs_epi32(lumaOf(blueRed(h.first), green(h.first)),
                                       lumaOf(blueRed(h.second), green(h.second)));
    __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
  }
  return x;
}

// The luma row widened, sixteen bytes per shuffle.
int widenRowAvx2(const uint8_t* row, int groups, const int* starts, const uint8_t* shuffles,
                 uint8_t* out) {
  for (int i = 0; i < groups; ++i) {
    __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + starts[i]));
    __m128i shuffle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles + 16 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), _mm_shuffle_epi8(from, shuffle));
  }
  return 16 * groups;
}

// A pair of rows' column sums as [b, r] and [g, 0] words, eight columns at a time.
int columnSumsAvx2(const uint32_t* a, const uint32_t* b, int width, uint32_t* blueRedSums,
                   uint32_t* greenSums) {
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x));
    __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(blueRedSums + x),
                        _mm256_add_epi32(blueRed(p), blueRed(q)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(greenSums + x),
                        _mm256_add_epi32(green(p), green(q)));
  }
  return x;
}

// A chroma row from the column sums, eight samples per group, each the sum of two columns'.
int chromaRowAvx2(const uint32_t* blueRedSums, const uint32_t* greenSums, int groups,
                  const int* starts, const int32_t* first, const int32_t* second, uint8_t* uRow,
                  uint8_t* vRow) {
  for (int i = 0; i < groups; ++i) {
    __m256i br = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blueRedSums + starts[i]));
    __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(greenSums + starts[i]));
    __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + 8 * i));
    __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second + 8 * i));
    __m256i blockBr = _mm256_add_epi32(_mm256_permutevar8x32_epi32(br, left),
                                       _mm256_permutevar8x32_epi32(br, right));
    __m256i blockG = _mm256_add_epi32(_mm256_permutevar8x32_epi32(g, left),
                                      _mm256_permutevar8x32_epi32(g, right));
    storeChroma(chromaOf(blockBr, blockG, 112, -38, -74), chromaOf(blockBr, blockG, -18, 112, -94),
                uRow + 8 * i, vRow + 8 * i);
  }
  return 8 * groups;
}

#endif
