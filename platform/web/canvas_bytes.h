// The surface's 0x00RRGGBB words as the canvas takes pixels: red, green, blue and an opaque alpha.
#pragma once

#include <cstdint>

// count pixels from words into bytes (4 each); a WebAssembly SIMD build does four at a time.
void convertToCanvasBytes(const uint32_t* words, uint8_t* bytes, int32_t count);

// The plain form, which the SIMD one matches byte for byte.
void convertToCanvasBytesScalar(const uint32_t* words, uint8_t* bytes, int32_t count);
