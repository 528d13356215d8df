// Nearest-neighbour integer upscaling of one screen row, shared by the PNG and video writers.
#pragma once

#include <cstdint>

// Writes width * scale pixels to dst: each source pixel repeated scale times.
void upscaleRow(const uint32_t* src, int width, int scale, uint32_t* dst);

// Writes width * scale RGB triples (red, green, blue bytes) from 0x00RRGGBB pixels.
void upscaleRowToRgb(const uint32_t* src, int width, int scale, uint8_t* dst);
