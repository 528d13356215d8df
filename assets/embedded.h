// The binary assets compiled into the executable (the program opens no file): bytes and byte counts.
#pragma once

// 1-bit glyph sheet, 512 x 289 pixels, least significant bit the leftmost pixel.
extern const unsigned char glyphSheetBits[];
extern const unsigned long glyphSheetBitsSize;
constexpr int kGlyphSheetWidth = 512;
constexpr int kGlyphSheetHeight = 289;

// 1-bit logo, 496 x 143 pixels, 62 bytes a row, bit 0 the leftmost pixel of its byte.
extern const unsigned char logoBitmap[];
extern const unsigned long logoBitmapSize;
constexpr int kLogoWidth = 496;
constexpr int kLogoHeight = 143;

// The soundtrack, a standard XM module.
extern const unsigned char moduleData[];
extern const unsigned long moduleDataSize;
