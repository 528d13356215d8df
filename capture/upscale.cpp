// Nearest-neighbour row upscaling and the 0x00RRGGBB to RGB byte conversion.
#include "capture/upscale.h"

#include <cstring>

// Repeats each pixel of one row scale times, as whole words or as separate colour bytes; repeating
// the row itself is left to the caller.
void upscaleRow(const uint32_t* src, int width, int scale, uint32_t* dst) {
  if (scale == 1) {
    std::memcpy(dst, src, static_cast<size_t>(width) * 4);
    return;
  }
  for (int x = 0; x < width; ++x) {
    uint32_t p = src[x];
    for (int s = 0; s < scale; ++s) *dst++ = p;
  }
}

// Shifts make the byte order the same on every machine: 0x00FF8040 at scale 2 gives FF 80 40 FF 80
// 40.
void upscaleRowToRgb(const uint32_t* src, int width, int scale, uint8_t* dst) {
  for (int x = 0; x < width; ++x) {
    uint8_t r = static_cast<uint8_t>(src[x] >> 16);
    uint8_t g = static_cast<uint8_t>(src[x] >> 8);
    uint8_t b = static_cast<uint8_t>(src[x]);
    for (int s = 0; s < scale; ++s) {
      dst[0] = r;
      dst[1] = g;
      dst[2] = b;
      dst += 3;
    }
  }
}
