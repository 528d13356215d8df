// The present's conversion for the canvas: one byte shuffle per four pixels where the build has
// WebAssembly SIMD, a pixel at a time otherwise.
#include "platform/web/canvas_bytes.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

void convertToCanvasBytesScalar(const uint32_t* words, uint8_t* bytes, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t p = words[i];
    bytes[4 * i] = uint8_t(p >> 16);
    bytes[4 * i + 1] = uint8_t(p >> 8);
    bytes[4 * i + 2] = uint8_t(p);
    bytes[4 * i + 3] = 255;
  }
}

void convertToCanvasBytes(const uint32_t* words, uint8_t* bytes, int32_t count) {
#if defined(__wasm_simd128__)
  // In memory a word is blue, green, red and a fourth byte: bytes 2, 1 and 0 of each, then an
  // opaque byte taken from the second operand (lane 16 on), whatever the fourth byte held.
  const v128_t opaque = wasm_i32x4_splat(-1);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const v128_t p = wasm_v128_load(words + i);
    wasm_v128_store(bytes + 4 * i, wasm_i8x16_shuffle(p, opaque, 2, 1, 0, 16, 6, 5, 4, 16, 10, 9,
                                                      8, 16, 14, 13, 12, 16));
  }
  convertToCanvasBytesScalar(words + i, bytes + 4 * i, count - i);
#else
  convertToCanvasBytesScalar(words, bytes, count);
#endif
}
