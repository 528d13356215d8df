// One pixel of the streak blur, shared by the scalar kernel and the SIMD kernel's odd pixels.
#pragma once

#include <cstdint>

// Q15 interpolation from a towards b: a + floor(2 (b - a) w / 65536), the high half of a signed
// 16 x 16 multiply, so a weight of 32767 stands for 1.0. Right shifts of negative values are
// arithmetic.
inline int32_t streakLerp(int32_t a, int32_t b, int32_t w) { return a + ((2 * (b - a) * w) >> 16); }

// p00 and p10 are the sample's row at columns floor(sx) and floor(sx) + 1, p01 and p11 the row below;
// wx, wy the Q15 fractions of the sample point. Each colour channel: horizontal, then vertical
// interpolation, then own * drop + sample * keep (both Q15 high-half products). The fourth byte is 0.
inline uint32_t streakPixel(uint32_t own, uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11,
                            int32_t wx, int32_t wy, int32_t keep, int32_t drop) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int32_t top = streakLerp(int32_t((p00 >> shift) & 255), int32_t((p10 >> shift) & 255), wx);
    int32_t bottom = streakLerp(int32_t((p01 >> shift) & 255), int32_t((p11 >> shift) & 255), wx);
    int32_t sample = streakLerp(top, bottom, wy);
    int32_t value = ((2 * int32_t((own >> shift) & 255) * drop) >> 16) + ((2 * sample * keep) >> 16);
    if (value < 0) value = 0;
    if (value > 255) value = 255;
    out |= uint32_t(value) << shift;
  }
  return out;
}
