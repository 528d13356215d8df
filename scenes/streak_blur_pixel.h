// One pixel of the streak blur, shared by the scalar kernel and the SIMD kernels' single pixels.
#pragma once

#include <cstdint>

// One colour channel. p00 and p10 are the sample's row at columns floor(sx) and floor(sx) + 1, p01
// and p11 the row below; wx, wy the Q15 fractions of the sample point (0..32767), keep and drop
// Q15 weights with keep + drop <= 32767.
//   top    = (p00 * 32768 + (p10 - p00) * wx) >> 8        Q7 (a level is 128)
//   bottom = (p01 * 32768 + (p11 - p01) * wx) >> 8
//   sample = (top * 32768 + (bottom - top) * wy) >> 15    Q7
//   out    = (own * 128 * drop + sample * keep) >> 22      a whole level
// The sample keeps seven bits below the level, so the pixel is cut to a whole level only once, when
// it is stored, and a dim streak fades at the rate the weights give instead of losing a level at
// every step. Q7 is as fine as a signed 16-bit lane holds (255 is 32640), which lets the SIMD
// forms form each of these sums with one multiply-add of 16-bit pairs. Every product and sum fits
// in 32 bits and none is negative, so each shift is a floor; out is at most 254.
inline int32_t streakChannel(int32_t own, int32_t p00, int32_t p10, int32_t p01, int32_t p11,
                             int32_t wx, int32_t wy, int32_t keep, int32_t drop) {
  int32_t top = (p00 * 32768 + (p10 - p00) * wx) >> 8;
  int32_t bottom = (p01 * 32768 + (p11 - p01) * wx) >> 8;
  int32_t sample = (top * 32768 + (bottom - top) * wy) >> 15;
  return (own * 128 * drop + sample * keep) >> 22;
}

// The three colour channels of a pixel; the fourth byte becomes 0.
inline uint32_t streakPixel(uint32_t own, uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11,
                            int32_t wx, int32_t wy, int32_t keep, int32_t drop) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    auto channel = [shift](uint32_t p) { return int32_t((p >> shift) & 255); };
    int32_t value = streakChannel(channel(own), channel(p00), channel(p10), channel(p01),
                                  channel(p11), wx, wy, keep, drop);
    out |= uint32_t(value) << shift;
  }
  return out;
}
