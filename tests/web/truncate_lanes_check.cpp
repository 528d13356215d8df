// truncateLanes in the WebAssembly SIMD build, run under node: x86's truncation toward zero, with
// 0x80000000 for NaN and for everything out of range, at the edges where the SIMD form is built
// differently. Prints one line; exit code 0 when all hold.
#include <cstdint>
#include <cstdio>
#include <limits>

#include "base/truncate_lanes.h"

int main() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float in;
    uint32_t want;
  };
  const Case cases[] = {
      {0.0f, 0},          {-0.0f, 0},          {0.99f, 0},           {-0.99f, 0},
      {1.5f, 1},          {-1.5f, uint32_t(-1)}, {65535.9f, 65535},  {-8388607.5f, uint32_t(-8388607)},
      {2147483520.0f, 2147483520u},            {2147483648.0f, 0x80000000u},
      {-2147483648.0f, 0x80000000u},           {-2147483904.0f, 0x80000000u},
      {1e20f, 0x80000000u}, {-1e20f, 0x80000000u}, {inf, 0x80000000u}, {-inf, 0x80000000u},
      {nan, 0x80000000u},   {-nan, 0x80000000u},
  };
  int failures = 0;
  const int count = int(sizeof cases / sizeof cases[0]);
  for (int i = 0; i < count; i += 4) {
    float in[4] = {};
    for (int k = 0; k < 4 && i + k < count; ++k) in[k] = cases[i + k].in;
    uint32_t out[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), truncateLanes(_mm_loadu_ps(in)));
    for (int k = 0; k < 4 && i + k < count; ++k) {
      if (out[k] != cases[i + k].want) {
        std::printf("truncate lanes: FAIL: %g gives %08x, x86 gives %08x\n", double(cases[i + k].in),
                    out[k], cases[i + k].want);
        ++failures;
      }
    }
  }
  if (failures == 0) std::printf("truncate lanes: x86's results at all %d edges\n", count);
  return failures == 0 ? 0 : 1;
}
