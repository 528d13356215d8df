// BT.601 limited-range conversion with 8-bit coefficients: Y' in 16..235, Cb and Cr in 16..240.
#include "capture/yuv.h"

#include <cstddef>
#include <cstring>

#include "capture/kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Y' = ((66 r + 129 g + 25 b + 128) >> 8) + 16. The sum stays below 65536, so 16-bit lanes hold it.
inline uint8_t luma(uint32_t p) {
  // The top byte of p is masked out along with the neighbouring channels, so whatever it holds has
  // no effect.
  uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  // The 128 rounds the shift to nearest. White gives 220 * 255 + 128 = 56228, shifted to 219, plus
  // 16 = 235; black gives 128 >> 8 = 0, so 16.
  return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}

// Chroma from r, g, b summed over a 2 x 2 block (0..1020): the 8-bit coefficients over a 10-bit
// shift. The offsets are added before the shift, so every shifted value is positive.
constexpr int kChromaBias = 512 + (128 << 10);

// The coefficients add up to zero, so any grey leaves just the bias: 131584 >> 10 = 128. Full blue
// (b = 1020) gives 245824 >> 10 = 240 and full yellow 17344 >> 10 = 16, so the cast to a byte
// loses nothing.
inline uint8_t blueDifference(int r, int g, int b) {
  return static_cast<uint8_t>((-38 * r - 74 * g + 112 * b + kChromaBias) >> 10);
}

// These coefficients also add up to zero, so greys land on 128 here too and carry no tint.
inline uint8_t redDifference(int r, int g, int b) {
  return static_cast<uint8_t>((112 * r - 94 * g - 18 * b + kChromaBias) >> 10);
}

// The pitch counts bytes, not pixels, hence the detour through a byte pointer. It is widened
// before the multiplication so that a large picture's offset does not overflow an int.
const uint32_t* rowOf(const uint32_t* pixels, int pitch, int row) {
  return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                           static_cast<ptrdiff_t>(pitch) * row);
}

// Columns x0 .. width - 1 of one pair of rows, one pixel (luma) or one block (chroma) at a time.
void convertRowPairScalar(const uint32_t* top, const uint32_t* bottom, int x0, int width,
                          uint8_t* yTop, uint8_t* yBottom, uint8_t* uRow, uint8_t* vRow) {
  // Each step reads and writes columns x and x + 1, so x0 and width must be even: an odd width
  // would run one pixel past the row. With x0 at or past width nothing is done, which lets the
  // vector forms call this for their remainder unconditionally.
  for (int x = x0; x < width; x += 2) {
    uint32_t a = top[x], b = top[x + 1], c = bottom[x], d = bottom[x + 1];
    yTop[x] = luma(a);
    yTop[x + 1] = luma(b);
    yBottom[x] = luma(c);
    yBottom[x + 1] = luma(d);
    // The four values are summed, not averaged; the division by 4 is part of the 10-bit shift (8
    // bits of coefficient scale and 2 for the four pixels), so rounding happens once.
    int r = int((a >> 16) & 255) + int((b >> 16) & 255) + int((c >> 16) & 255) + int((d >> 16) & 255);
    int g = int((a >> 8) & 255) + int((b >> 8) & 255) + int((c >> 8) & 255) + int((d >> 8) & 255);
    int bl = int(a & 255) + int(b & 255) + int(c & 255) + int(d & 255);
    uRow[x / 2] = blueDifference(r, g, bl);
    vRow[x / 2] = redDifference(r, g, bl);
  }
}

#if defined(__SSE2__)

// Keeping each channel in its own vector lets luma and block sums work on whole vectors without
// further shuffling.
struct Channels {
  __m128i r, g, b;  // eight 16-bit lanes each
};

// Eight pixels as three vectors of eight 16-bit channel values.
inline Channels channelsOf(const uint32_t* p) {
  // Leaves one channel per 32-bit lane. Values of at most 255 pass the signed saturating packs
  // below unchanged, and packing lo before hi keeps the pixels in column order.
  const __m128i mask = _mm_set1_epi32(255);
  __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
  Channels c;
  c.b = _mm_packs_epi32(_mm_and_si128(lo, mask), _mm_and_si128(hi, mask));
  c.g = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 8), mask),
                        _mm_and_si128(_mm_srli_epi32(hi, 8), mask));
  c.r = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 16), mask),
                        _mm_and_si128(_mm_srli_epi32(hi, 16), mask));
  return c;
}

// Eight luma bytes in the low half of the result.
inline __m128i lumaOf(const Channels& c) {
  // 129 * 255 = 32895 is already negative as a signed 16-bit value, but the low halves of the
  // products and the wrapping additions give the right unsigned sum, at most 56228.
  __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(c.r, _mm_set1_epi16(66)),
                                            _mm_mullo_epi16(c.g, _mm_set1_epi16(129))),
                              _mm_add_epi16(_mm_mullo_epi16(c.b, _mm_set1_epi16(25)),
                                            _mm_set1_epi16(128)));
  // The shift must be the logical one: an arithmetic shift would treat sums from 32768 up as
  // negative and spoil bright pixels.
  __m128i y = _mm_add_epi16(_mm_srli_epi16(sum, 8), _mm_set1_epi16(16));
  return _mm_packus_epi16(y, y);
}

// Sums of horizontal pairs of top + bottom: four 2 x 2 block sums in 16-bit lanes 0..3.
inline __m128i blockSums(__m128i top, __m128i bottom) {
  // Multiplying by one and adding neighbours turns lanes 0 and 1 into block 0, lanes 2 and 3 into
  // block 1, and so on. Sums reach at most 1020, so packing back to 16 bits does not saturate.
  __m128i pairs = _mm_madd_epi16(_mm_add_epi16(top, bottom), _mm_set1_epi16(1));
  return _mm_packs_epi32(pairs, pairs);
}

// Four chroma bytes from block sums: (k1 s1 + k2 s2 + k3 s3 + bias) >> 10, as 32-bit lanes.
inline uint32_t chromaOf(__m128i s1, __m128i s2, __m128i s3, int16_t k1, int16_t k2, int16_t k3) {
  // The coefficients are interleaved in the same order as the sums below, so each multiply-add
  // yields k1 s1 + k2 s2 in one 32-bit lane. Sixteen bits would not do: 112 * 1020 = 114240.
  const __m128i k12 = _mm_unpacklo_epi16(_mm_set1_epi16(k1), _mm_set1_epi16(k2));
  // The third term has no partner, so both its coefficient and its sum are paired with zero.
  const __m128i k30 = _mm_unpacklo_epi16(_mm_set1_epi16(k3), _mm_setzero_si128());
  __m128i first = _mm_madd_epi16(_mm_unpacklo_epi16(s1, s2), k12);
  __m128i second = _mm_madd_epi16(_mm_unpacklo_epi16(s3, _mm_setzero_si128()), k30);
  __m128i sum = _mm_add_epi32(_mm_add_epi32(first, second), _mm_set1_epi32(kChromaBias));
  // A logical shift serves here because the bias keeps the sum positive; the smallest case is
  // 17344.
  __m128i c = _mm_srli_epi32(sum, 10);
  // The results lie in 16..240, so neither saturating pack alters them; they only narrow 32-bit
  // lanes to bytes.
  c = _mm_packs_epi32(c, c);
  c = _mm_packus_epi16(c, c);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(c));
}

inline void storeLow8(uint8_t* dst, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), v); }

// Writes the lowest byte first, which is the leftmost block's sample, and puts no alignment demand
// on dst.
inline void store4(uint8_t* dst, uint32_t v) {
  for (int i = 0; i < 4; ++i) dst[i] = static_cast<uint8_t>(v >> (8 * i));
}

#endif

// Columns x0 .. width - 1 of one pair of rows, as convertRowPairScalar.
using ConvertRowPair = void (*)(const uint32_t* top, const uint32_t* bottom, int x0, int width,
                                uint8_t* yTop, uint8_t* yBottom, uint8_t* uRow, uint8_t* vRow);

// Walks the picture two rows at a time and gives each pair two luma rows and one chroma row, row /
// 2 in each chroma plane. The height must be even, since the last pair reads row + 1 without a
// check. The column work is left to convertPair, which has to cover the whole width itself.
void convertRowPairs(ConvertRowPair convertPair, const uint32_t* pixels, int pitch, int width,
                     int height, uint8_t* y, int yPitch, uint8_t* u, int uPitch, uint8_t* v,
                     int vPitch) {
  for (int row = 0; row < height; row += 2) {
    uint8_t* yTop = y + static_cast<ptrdiff_t>(yPitch) * row;
    convertPair(rowOf(pixels, pitch, row), rowOf(pixels, pitch, row + 1), 0, width, yTop,
                yTop + yPitch, u + static_cast<ptrdiff_t>(uPitch) * (row / 2),
                v + static_cast<ptrdiff_t>(vPitch) * (row / 2));
  }
}

#if defined(__SSE2__)
// Needs an even x0, because chroma goes to x / 2. Steps of eight keep x even, so the remainder
// starts on a block boundary.
void convertRowPairSse2(const uint32_t* top, const uint32_t* bottom, int x0, int width,
                        uint8_t* yTop, uint8_t* yBottom, uint8_t* uRow, uint8_t* vRow) {
  int x = x0;
  for (; x + 8 <= width; x += 8) {
    Channels t = channelsOf(top + x);
    Channels b = channelsOf(bottom + x);
    storeLow8(yTop + x, lumaOf(t));
    storeLow8(yBottom + x, lumaOf(b));
    __m128i r = blockSums(t.r, b.r), g = blockSums(t.g, b.g), bl = blockSums(t.b, b.b);
    store4(uRow + x / 2, chromaOf(r, g, bl, -38, -74, 112));
    store4(vRow + x / 2, chromaOf(r, g, bl, 112, -94, -18));
  }
  // Finishes the columns that do not fill a vector: at width 22 the loop covers 0..15 and this
  // call 16..21.
  convertRowPairScalar(top, bottom, x, width, yTop, yBottom, uRow, vRow);
}
#endif

}  // namespace

#if defined(__x86_64__) && defined(__SSE2__)
// In yuv_avx2.cpp: columns from x0 on, sixteen at a time; returns the first column left undone.
int convertRowPairAvx2(const uint32_t* top, const uint32_t* bottom, int x0, int width,
                       uint8_t* yTop, uint8_t* yBottom, uint8_t* uRow, uint8_t* vRow);

namespace {

// Each form hands its remainder to the next narrower one. At width 30 the AVX2 step does columns
// 0..15, SSE2 does 16..23 and the scalar loop 24..29.
void convertRowPairAvx2ThenSse2(const uint32_t* top, const uint32_t* bottom, int x0, int width,
                                uint8_t* yTop, uint8_t* yBottom, uint8_t* uRow, uint8_t* vRow) {
  int x = convertRowPairAvx2(top, bottom, x0, width, yTop, yBottom, uRow, vRow);
  convertRowPairSse2(top, bottom, x, width, yTop, yBottom, uRow, vRow);
}

}  // namespace
#endif

// The whole-picture forms differ just in the row-pair function they pass on, so pitches and plane
// offsets are worked out in one place.
void convertToYuv420Scalar(const uint32_t* pixels, int pitch, int width, int height, uint8_t* y,
                           int yPitch, uint8_t* u, int uPitch, uint8_t* v, int vPitch) {
  convertRowPairs(convertRowPairScalar, pixels, pitch, width, height, y, yPitch, u, uPitch, v,
                  vPitch);
}

#if defined(__SSE2__)
void convertToYuv420Sse2(const uint32_t* pixels, int pitch, int width, int height, uint8_t* y,
                         int yPitch, uint8_t* u, int uPitch, uint8_t* v, int vPitch) {
  convertRowPairs(convertRowPairSse2, pixels, pitch, width, height, y, yPitch, u, uPitch, v,
                  vPitch);
}
#endif

#if defined(__x86_64__) && defined(__SSE2__)
void convertToYuv420Avx2(const uint32_t* pixels, int pitch, int width, int height, uint8_t* y,
                         int yPitch, uint8_t* u, int uPitch, uint8_t* v, int vPitch) {
  convertRowPairs(convertRowPairAvx2ThenSse2, pixels, pitch, width, height, y, yPitch, u, uPitch,
                  v, vPitch);
}
#endif

void convertToYuv420(const uint32_t* pixels, int pitch, int width, int height, uint8_t* y,
                     int yPitch, uint8_t* u, int uPitch, uint8_t* v, int vPitch) {
  captureKernels().convertToYuv420(pixels, pitch, width, height, y, yPitch, u, uPitch, v, vPitch);
}

// Must run before a conversion that uses c, and again whenever width or scale changes: the
// conversions take both from c and index its vectors without checking. It prepares the storage of
// the scalar and the AVX2 form alike.
void scaledYuv420Init(ScaledYuv420* c, int width, int scale) {
  c->width = width;
  c->scale = scale;
  const int chromaWidth = width * scale / 2;
  c->firstColumn.resize(static_cast<size_t>(chromaWidth));
  c->secondColumn.resize(static_cast<size_t>(chromaWidth));
  for (int k = 0; k < chromaWidth; ++k) {
    // Chroma column k covers enlarged columns 2k and 2k + 1, and dividing by scale leads back to
    // the screen. At scale 3, k = 1 covers columns 2 and 3, which are screen columns 0 and 1; at
    // an even scale both halves fall on the same screen column.
    c->firstColumn[static_cast<size_t>(k)] = 2 * k / scale;
    c->secondColumn[static_cast<size_t>(k)] = (2 * k + 1) / scale;
  }
  c->sums.resize(static_cast<size_t>(width) * 3);

  // The AVX2 form's maps. At scale 2 and over, sixteen enlarged columns lie over at most nine
  // screen columns, and eight chroma columns over at most eight: a shuffle of one load each.
  c->lumaStart.clear();
  c->lumaShuffle.clear();
  c->chromaStart.clear();
  c->chromaFirst.clear();
  c->chromaSecond.clear();
  // Clearing comes before this return so that no groups of an earlier, larger scale stay behind.
  // At scale 1 convertedUnscaled does the work and the maps are not read.
  if (scale < 2) return;
  // Only whole groups of sixteen get a map; the columns after the last one are widened singly by
  // the caller. Width 10 at scale 3 makes 30 columns: one group, then 16..29 singly.
  for (int o = 0; o + 16 <= width * scale; o += 16) {
    const int start = o / scale;
    c->lumaStart.push_back(start);
    for (int i = 0; i < 16; ++i) {
      // Shuffle indices count from the group's first screen column. At scale 3 the group at o = 16
      // starts at screen column 5 and its indices run 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5,
      // 5.
      c->lumaShuffle.push_back(static_cast<uint8_t>((o + i) / scale - start));
    }
  }
  for (int k = 0; k + 8 <= chromaWidth; k += 8) {
    // Columns ascend with k, so the first one is the smallest of the group and no offset below is
    // negative.
    const int start = c->firstColumn[static_cast<size_t>(k)];
    c->chromaStart.push_back(start);
    for (int i = 0; i < 8; ++i) {
      c->chromaFirst.push_back(c->firstColumn[static_cast<size_t>(k + i)] - start);
      c->chromaSecond.push_back(c->secondColumn[static_cast<size_t>(k + i)] - start);
    }
  }
  // Room for a whole load at the last start.
  c->lumaRow.assign(static_cast<size_t>(width) + 16, 0);
  // The chroma step loads eight sums from a start of at most width - 1, so eight spare elements
  // keep that load inside the vector.
  c->blueRedSums.assign(static_cast<size_t>(width) + 8, 0);
  c->greenSums.assign(static_cast<size_t>(width) + 8, 0);
}

namespace {

// The rows of the scaled conversion: widenRow(screen row, enlarged luma row) writes one enlarged
// row's luma, chromaRow(top, bottom, u, v) one chroma row from the two screen rows under it.
template <typename WidenRow, typename ChromaRow>
void convertScaledRows(const ScaledYuv420& c, const uint32_t* pixels, int pitch, int firstRow,
                       int endRow, uint8_t* y, int yPitch, uint8_t* u, int uPitch, uint8_t* v,
                       int vPitch, WidenRow widenRow, ChromaRow chromaRow) {
  // Rows are numbered from the top of the whole screen and the planes start at the top of the
  // whole enlarged picture, so separate row ranges land in their proper places.
  const int scale = c.scale;
  const size_t wideWidth = static_cast<size_t>(c.width) * scale;
  for (int row = firstRow; row < endRow; ++row) {
    uint8_t* out = y + static_cast<ptrdiff_t>(yPitch) * row * scale;
    widenRow(rowOf(pixels, pitch, row), out);
    // The other scale - 1 rows are copies of the first. Only the picture's width is copied,
    // leaving any padding up to the pitch alone.
    for (int s = 1; s < scale; ++s) {
      std::memcpy(out + static_cast<ptrdiff_t>(yPitch) * s, out, wideWidth);
    }
  }
  const size_t chromaWidth = wideWidth / 2;
  // No row is numbered -1, so the first chroma row of a call is always computed and lastU and
  // lastV are set before a copy reads them.
  int lastTop = -1, lastBottom = -1;
  uint8_t* lastU = nullptr;
  uint8_t* lastV = nullptr;
  // Even bounds make neighbouring ranges meet exactly and keep reads within the given rows. At
  // scale 3, screen rows 2 and 3 give chroma rows 3, 4 and 5, over screen rows (2, 2), (2, 3) and
  // (3, 3).
  for (int j = firstRow * scale / 2; j < endRow * scale / 2; ++j) {
    int top = 2 * j / scale, bottom = (2 * j + 1) / scale;
    uint8_t* uRow = u + static_cast<ptrdiff_t>(uPitch) * j;
    uint8_t* vRow = v + static_cast<ptrdiff_t>(vPitch) * j;
    // A chroma row over the same two screen rows as the one above is that row again.
    if (top == lastTop && bottom == lastBottom) {
      // At scale 4 chroma rows 0 and 1 both lie over screen row 0, so the second is copied; at
      // scales 2 and 3 no row repeats.
      std::memcpy(uRow, lastU, chromaWidth);
      std::memcpy(vRow, lastV, chromaWidth);
      continue;
    }
    chromaRow(rowOf(pixels, pitch, top), rowOf(pixels, pitch, bottom), uRow, vRow);
    lastTop = top;
    lastBottom = bottom;
    lastU = uRow;
    lastV = vRow;
  }
}

// Scale 1 is the plain conversion of the given rows.
bool convertedUnscaled(ConvertToYuv420 convert, const ScaledYuv420& c, const uint32_t* pixels,
                       int pitch, int firstRow, int endRow, uint8_t* y, int yPitch, uint8_t* u,
                       int uPitch, uint8_t* v, int vPitch) {
  // False means nothing has been written and the caller must do the scaled conversion itself.
  if (c.scale != 1) return false;
  // firstRow must be even, as the conversion pairs rows starting from it and chroma begins at row
  // firstRow / 2.
  convert(rowOf(pixels, pitch, firstRow), pitch, c.width, endRow - firstRow,
          y + static_cast<ptrdiff_t>(yPitch) * firstRow, yPitch,
          u + static_cast<ptrdiff_t>(uPitch) * (firstRow / 2), uPitch,
          v + static_cast<ptrdiff_t>(vPitch) * (firstRow / 2), vPitch);
  return true;
}

}  // namespace

// Above scale 1 the column sums are kept in c, so calls running at the same time each need a
// ScaledYuv420 of their own, even for separate rows.
void convertScaledToYuv420Scalar(ScaledYuv420* c, const uint32_t* pixels, int pitch, int firstRow,
                                 int endRow, uint8_t* y, int yPitch, uint8_t* u, int uPitch,
                                 uint8_t* v, int vPitch) {
  if (convertedUnscaled(convertToYuv420Scalar, *c, pixels, pitch, firstRow, endRow, y, yPitch, u,
                        uPitch, v, vPitch)) {
    return;
  }
  const int width = c->width, scale = c->scale, chromaWidth = width * scale / 2;
  int* sums = c->sums.data();
  const int* firstColumn = c->firstColumn.data();
  const int* secondColumn = c->secondColumn.data();
  convertScaledRows(
      *c, pixels, pitch, firstRow, endRow, y, yPitch, u, uPitch, v, vPitch,
      [width, scale](const uint32_t* src, uint8_t* wide) {
        for (int x = 0; x < width; ++x) {
          uint8_t l = luma(src[x]);
          for (int s = 0; s < scale; ++s) *wide++ = l;
        }
      },
      [=](const uint32_t* a, const uint32_t* b, uint8_t* uRow, uint8_t* vRow) {
        // Adds the two screen rows once per screen column; the loop after it reuses each sum for
        // the several chroma columns that lie over it.
        for (int x = 0; x < width; ++x) {
          uint32_t p = a[x], q = b[x];
          sums[3 * x] = int((p >> 16) & 255) + int((q >> 16) & 255);
          sums[3 * x + 1] = int((p >> 8) & 255) + int((q >> 8) & 255);
          sums[3 * x + 2] = int(p & 255) + int(q & 255);
        }
        for (int k = 0; k < chromaWidth; ++k) {
          // Adding two column sums gives the four-pixel total that the chroma functions expect.
          // Where a block lies within one screen pixel, that pixel counts four times: a blue of
          // 255 becomes 1020.
          const int* l = sums + 3 * firstColumn[k];
          const int* r = sums + 3 * secondColumn[k];
          int red = l[0] + r[0], green = l[1] + r[1], blue = l[2] + r[2];
          uRow[k] = blueDifference(red, green, blue);
          vRow[k] = redDifference(red, green, blue);
        }
      });
}

#if defined(__x86_64__) && defined(__SSE2__)
// In yuv_avx2.cpp; each returns how far it got, the rest being left to the caller.
int lumaRowAvx2(const uint32_t* src, int width, uint8_t* out);
// Each group loads sixteen bytes of row from its start, however few it uses, so row needs room
// beyond the screen's width.
int widenRowAvx2(const uint8_t* row, int groups, const int* starts, const uint8_t* shuffles,
                 uint8_t* out);
int columnSumsAvx2(const uint32_t* a, const uint32_t* b, int width, uint32_t* blueRed,
                   uint32_t* green);
// first and second hold eight offsets per group, relative to that group's start, not to the row.
int chromaRowAvx2(const uint32_t* blueRed, const uint32_t* green, int groups, const int* starts,
                  const int32_t* first, const int32_t* second, uint8_t* uRow, uint8_t* vRow);

void convertScaledToYuv420Avx2(ScaledYuv420* c, const uint32_t* pixels, int pitch, int firstRow,
                               int endRow, uint8_t* y, int yPitch, uint8_t* u, int uPitch,
                               uint8_t* v, int vPitch) {
  if (convertedUnscaled(convertToYuv420Avx2, *c, pixels, pitch, firstRow, endRow, y, yPitch, u,
                        uPitch, v, vPitch)) {
    return;
  }
  const int width = c->width, scale = c->scale, chromaWidth = width * scale / 2;
  uint8_t* lumaRow = c->lumaRow.data();
  uint32_t* blueRed = c->blueRedSums.data();
  uint32_t* green = c->greenSums.data();
  const int* firstColumn = c->firstColumn.data();
  const int* secondColumn = c->secondColumn.data();
  // The group counts come from the maps' sizes, so the vector steps stop where scaledYuv420Init
  // ran out of whole groups.
  const int lumaGroups = static_cast<int>(c->lumaStart.size());
  const int chromaGroups = static_cast<int>(c->chromaStart.size());
  const int* lumaStart = c->lumaStart.data();
  const uint8_t* lumaShuffle = c->lumaShuffle.data();
  const int* chromaStart = c->chromaStart.data();
  const int32_t* chromaFirst = c->chromaFirst.data();
  const int32_t* chromaSecond = c->chromaSecond.data();
  convertScaledRows(
      *c, pixels, pitch, firstRow, endRow, y, yPitch, u, uPitch, v, vPitch,
      [=](const uint32_t* src, uint8_t* wide) {
        // The entire screen-size row must be ready before it is widened. At width 40 the vector
        // step fills 0..31 and this loop 32..39.
        for (int x = lumaRowAvx2(src, width, lumaRow); x < width; ++x) lumaRow[x] = luma(src[x]);
        int i = widenRowAvx2(lumaRow, lumaGroups, lumaStart, lumaShuffle, wide);
        // Picks up after the last whole group, finding each source column by division instead of
        // the map.
        for (; i < width * scale; ++i) wide[i] = lumaRow[i / scale];
      },
      [=](const uint32_t* a, const uint32_t* b, uint8_t* uRow, uint8_t* vRow) {
        // [b, r] and [g, 0] as 16-bit words of one 32-bit sum: no word carries into the next.
        for (int x = columnSumsAvx2(a, b, width, blueRed, green); x < width; ++x) {
          // Blue lies in the low word and red in the high one, each at most 510 after the
          // addition.
          blueRed[x] = (a[x] & 0x00FF00FF) + (b[x] & 0x00FF00FF);
          green[x] = ((a[x] >> 8) & 255) + ((b[x] >> 8) & 255);
        }
        int k = chromaRowAvx2(blueRed, green, chromaGroups, chromaStart, chromaFirst, chromaSecond,
                              uRow, vRow);
        for (; k < chromaWidth; ++k) {
          // A second addition brings each word to at most 1020, still far from 16 bits: red 1020
          // and blue 4 make 0x03FC0004, which splits cleanly below.
          uint32_t br = blueRed[firstColumn[k]] + blueRed[secondColumn[k]];
          int g = int(green[firstColumn[k]] + green[secondColumn[k]]);
          int red = int(br >> 16), blue = int(br & 0xFFFF);
          uRow[k] = blueDifference(red, g, blue);
          vRow[k] = redDifference(red, g, blue);
        }
      });
}
#endif

// The same c serves whichever form is selected, with no new scaledYuv420Init when the selection
// changes.
void convertScaledToYuv420(ScaledYuv420* c, const uint32_t* pixels, int pitch, int firstRow,
                           int endRow, uint8_t* y, int yPitch, uint8_t* u, int uPitch, uint8_t* v,
                           int vPitch) {
  captureKernels().convertScaledToYuv420(c, pixels, pitch, firstRow, endRow, y, yPitch, u, uPitch,
                                         v, vPitch);
}

#if defined(__SSE2__)
void convertScaledToYuv420Sse2(ScaledYuv420* c, const uint32_t* pixels, int pitch, int firstRow,
                               int endRow, uint8_t* y, int yPitch, uint8_t* u, int uPitch,
                               uint8_t* v, int vPitch) {
  if (!convertedUnscaled(convertToYuv420Sse2, *c, pixels, pitch, firstRow, endRow, y, yPitch, u,
                         uPitch, v, vPitch)) {
    // Reached only when the scale is not 1, so the scalar form's own check for scale 1 fails as
    // well and it goes on to the scaled rows.
    convertScaledToYuv420Scalar(c, pixels, pitch, firstRow, endRow, y, yPitch, u, uPitch, v,
                                vPitch);
  }
}
#endif
