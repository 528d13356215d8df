// Per-pixel operations of the kernels: the scalar references use them, the SIMD twins end on them.
#pragma once

#include <algorithm>
#include <cstdint>

namespace pixel {

// Byte b of a pixel (0 blue, 1 green, 2 red, 3 the fourth byte).
inline int32_t channel(uint32_t p, int b) { return int32_t((p >> (8 * b)) & 0xFF); }

inline uint32_t withChannel(int32_t value, int b) { return uint32_t(value) << (8 * b); }

// High half of a signed 16 x 16 product: floor(a * b / 65536), as a SIMD multiply-high gives it.
inline int32_t mulHigh(int32_t a, int32_t b) { return (a * b) >> 16; }

// Every byte: min(255, d + s).
inline uint32_t addSaturated(uint32_t d, uint32_t s) {
  uint32_t out = 0;
  for (int b = 0; b < 4; ++b) out |= withChannel(std::min(255, channel(d, b) + channel(s, b)), b);
  return out;
}

// Colour channels: clamp(d + ((2s * k) >> 16), 0, 255), k a Q15 weight; the fourth byte is kept.
inline uint32_t addScaled(uint32_t d, uint32_t s, int32_t k) {
  uint32_t out = d & 0xFF000000u;
  for (int b = 0; b < 3; ++b) {
    int32_t t = mulHigh(2 * channel(s, b), k);
    out |= withChannel(std::clamp(channel(d, b) + t, 0, 255), b);
  }
  return out;
}

// Colour channels: min(255, ((c * mul) >> 8) + add), mul in 0..256, add in 0..255; fourth byte 0.
inline uint32_t scaleAdd(uint32_t p, int32_t mul, int32_t add) {
  uint32_t out = 0;
  for (int b = 0; b < 3; ++b) out |= withChannel(std::min(255, ((channel(p, b) * mul) >> 8) + add), b);
  return out;
}

// Wu pair: p takes the colour with weight 1 - f/32768 and its partner q with f/32768, f in
// 0..32767, each term the high half of a doubled byte times a Q15 weight; fourth bytes become 0.
inline void blendPair(uint32_t* p, uint32_t* q, uint32_t colour, int32_t f) {
  uint32_t outP = 0, outQ = 0;
  for (int b = 0; b < 3; ++b) {
    int32_t c2 = 2 * channel(colour, b);
    int32_t vp = mulHigh(2 * channel(*p, b), f) + mulHigh(c2, 32767 - f);
    int32_t vq = mulHigh(2 * channel(*q, b), 32767 - f) + mulHigh(c2, f);
    outP |= withChannel(std::min(255, vp), b);
    outQ |= withChannel(std::min(255, vq), b);
  }
  *p = outP;
  *q = outQ;
}

// Disc rim: the colour's weight is (256 - k) / 256, k in 0..256; fourth byte 0.
inline uint32_t rimBlend(uint32_t p, uint32_t colour, int32_t k) {
  uint32_t out = 0;
  for (int b = 0; b < 3; ++b)
    out |= withChannel((channel(colour, b) * (256 - k) + channel(p, b) * k) >> 8, b);
  return out;
}

// Glyph ink: each colour channel d * (255 - m) / 256 + c * m / 256, each product shifted on its
// own; the fourth byte is kept.
inline uint32_t coverageBlend(uint32_t d, uint32_t c, uint32_t m) {
  uint32_t out = d & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t dc = (d >> shift) & 0xFF;
    uint32_t cc = (c >> shift) & 0xFF;
    out |= (((dc * (255 - m)) >> 8) + ((cc * m) >> 8)) << shift;
  }
  return out;
}

}  // namespace pixel
