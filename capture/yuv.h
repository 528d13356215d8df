// RGB to Y'CbCr 4:2:0 (BT.601, limited range) for the H.264 encoder, in integer arithmetic so
// that every machine converts a frame to the same bytes.
#pragma once

#include <cstdint>
#include <vector>

// Converts a width x height picture of 0x00RRGGBB pixels (pitch in bytes; the fourth byte is
// ignored); width and height are even. Each chroma sample is taken from the summed colour of its
// 2 x 2 block. The planes must not overlap the picture.
using ConvertToYuv420 = void (*)(const uint32_t* pixels, int pitch, int width, int height,
                                 uint8_t* y, int yPitch, uint8_t* u, int uPitch, uint8_t* v,
                                 int vPitch);

// The reference, one pixel at a time.
void convertToYuv420Scalar(const uint32_t* pixels, int pitch, int width, int height, uint8_t* y,
                           int yPitch, uint8_t* u, int uPitch, uint8_t* v, int vPitch);
#if defined(__SSE2__)
// Eight pixels at a time, the same bytes as the reference.
void convertToYuv420Sse2(const uint32_t* pixels, int pitch, int width, int height, uint8_t* y,
                         int yPitch, uint8_t* u, int uPitch, uint8_t* v, int vPitch);
#endif
#if defined(__x86_64__) && defined(__SSE2__)
// Sixteen pixels at a time, the same bytes as the reference; only where the processor has AVX2.
void convertToYuv420Avx2(const uint32_t* pixels, int pitch, int width, int height, uint8_t* y,
                         int yPitch, uint8_t* u, int uPitch, uint8_t* v, int vPitch);
#endif

// The form of the kernel level in force (capture/kernels.h).
void convertToYuv420(const uint32_t* pixels, int pitch, int width, int height, uint8_t* y,
                     int yPitch, uint8_t* u, int uPitch, uint8_t* v, int vPitch);

// Converts rows [firstRow, endRow) of a screen as if it were first enlarged scale times by
// repeating pixels, without making the enlarged screen: luma is taken at the screen's size and
// widened, chroma from the screen pixels under each 2 x 2 block of the enlarged one. The planes
// are those of the enlarged screen; firstRow * scale and endRow * scale are even. Working storage
// is made once per width and scale.
struct ScaledYuv420 {
  int width = 0;
  int scale = 1;
  // Of each chroma column of the enlarged screen: the screen columns under its left and right
  // halves.
  std::vector<int> firstColumn;
  std::vector<int> secondColumn;
  std::vector<int> sums;          // one pair of screen rows' r, g, b sums, column by column
  // The AVX2 form's, at scale 2 and over: sixteen bytes of an enlarged luma row at a time come
  // from the screen-size luma row at lumaStart[i], shuffled by lumaShuffle[16 i ..]; eight chroma
  // samples at a time from the column sums at chromaStart[i], chromaFirst[8 i ..] and
  // chromaSecond[8 i ..] on from there.
  std::vector<int> lumaStart;
  std::vector<uint8_t> lumaShuffle;
  std::vector<int> chromaStart;
  std::vector<int32_t> chromaFirst;
  std::vector<int32_t> chromaSecond;
  std::vector<uint8_t> lumaRow;  // one screen row's luma
  // One pair of screen rows' sums, column by column, as 16-bit words [b, r] and [g, 0].
  std::vector<uint32_t> blueRedSums;
  std::vector<uint32_t> greenSums;
};

void scaledYuv420Init(ScaledYuv420* c, int width, int scale);

// The form of the kernel level in force (capture/kernels.h).
void convertScaledToYuv420(ScaledYuv420* c, const uint32_t* pixels, int pitch, int firstRow,
                           int endRow, uint8_t* y, int yPitch, uint8_t* u, int uPitch, uint8_t* v,
                           int vPitch);

// The plain form, one pixel at a time.
void convertScaledToYuv420Scalar(ScaledYuv420* c, const uint32_t* pixels, int pitch, int firstRow,
                                 int endRow, uint8_t* y, int yPitch, uint8_t* u, int uPitch,
                                 uint8_t* v, int vPitch);
#if defined(__SSE2__)
// The SSE2 conversion at scale 1, the plain form above it.
void convertScaledToYuv420Sse2(ScaledYuv420* c, const uint32_t* pixels, int pitch, int firstRow,
                               int endRow, uint8_t* y, int yPitch, uint8_t* u, int uPitch,
                               uint8_t* v, int vPitch);
#endif
#if defined(__x86_64__) && defined(__SSE2__)
// Sixteen luma bytes and eight chroma samples at a time; only where the processor has AVX2.
void convertScaledToYuv420Avx2(ScaledYuv420* c, const uint32_t* pixels, int pitch, int firstRow,
                               int endRow, uint8_t* y, int yPitch, uint8_t* u, int uPitch,
                               uint8_t* v, int vPitch);
#endif
