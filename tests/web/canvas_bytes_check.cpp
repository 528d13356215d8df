// The present's conversion for the canvas, run under node for each WebAssembly build: the SIMD form
// equals the plain one byte for byte at every length and alignment, whatever the fourth byte holds,
// and the plain one gives red, green, blue, 255. Prints one line; exit code 0 when all hold.
#include <cstdio>
#include <cstring>

#include "platform/web/canvas_bytes.h"

namespace {

constexpr int kMaxCount = 640 * 320 + 7;
uint32_t words[kMaxCount + 4];
uint8_t simd[4 * kMaxCount];
uint8_t plain[4 * kMaxCount];

}  // namespace

int main() {
  uint32_t state = 0x12345678;
  for (uint32_t& w : words) {
    state = state * 1664525u + 1013904223u;
    w = state;
  }
  int failures = 0;
  const uint32_t known[2] = {0x00123456, 0xAB00FF80};
  const uint8_t expected[8] = {0x12, 0x34, 0x56, 255, 0x00, 0xFF, 0x80, 255};
  convertToCanvasBytesScalar(known, plain, 2);
  if (std::memcmp(plain, expected, 8) != 0) {
    std::printf("canvas bytes: FAIL: the plain form gives %02x %02x %02x %02x for 0x00123456\n",
                plain[0], plain[1], plain[2], plain[3]);
    ++failures;
  }
  const int counts[] = {0, 1, 3, 4, 5, 8, 13, 640, 640 * 320, kMaxCount};
  for (int offset = 0; offset < 4; ++offset) {
    for (int count : counts) {
      std::memset(simd, 0x5A, sizeof simd);
      std::memset(plain, 0x5A, sizeof plain);
      convertToCanvasBytes(words + offset, simd, count);
      convertToCanvasBytesScalar(words + offset, plain, count);
      if (std::memcmp(simd, plain, sizeof simd) != 0) {
        std::printf("canvas bytes: FAIL: %d pixels from word %d differ from the plain form\n", count,
                    offset);
        ++failures;
      }
    }
  }
#if defined(__wasm_simd128__)
  const char* form = "SIMD";
#else
  const char* form = "plain";
#endif
  if (failures == 0) std::printf("canvas bytes: the %s form equals the plain one\n", form);
  return failures == 0 ? 0 : 1;
}
