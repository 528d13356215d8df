// The proportional bitmap font cut from a glyph sheet, and the text images drawn with it.
#pragma once

#include <cstdint>

#include "gfx2d/image.h"

constexpr int kFontFirstCode = 32;   // space
constexpr int kFontMaxGlyphs = 95;   // space to tilde

struct GlyphEntry {
  int32_t width = 0;   // pixels; also the advance
  int32_t offset = 0;  // index of the glyph's first byte in Font::coverage
};

// Up to 95 glyphs (slot i is character 32 + i) of one common height, each a block of glyphHeight
// rows of width coverage bytes (0 background, 255 full ink). Owns its coverage; not copyable.
struct Font {
  int32_t glyphCount = 0;
  int32_t glyphHeight = 0;
  uint8_t* coverage = nullptr;
  GlyphEntry glyphs[kFontMaxGlyphs]{};

  Font() = default;
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  ~Font();

  // Cuts the glyphs from a sheet: boxes of coverage pixels (blue byte) on a field of marker pixels
  // (blue byte 255, pure green 0x0000FF00, or outside the sheet). The first box starts at (1, 1) and
  // its column 1 fixes the height; boxes follow in character order, left to right, line by line.
  // Always true: every scan ends at the sheet's edges.
  bool build(const Image& sheet);

  // Width of the widest line (sum of glyph widths, no spacing); '\n' starts a line, other control
  // codes and codes without a glyph count 0.
  int textWidth(const char* text) const;
  // glyphHeight * (1 + number of '\n').
  int textHeight(const char* text) const;

  // Draws one character with its top-left at (x, y), clipped to image->clip. False when the
  // character has no glyph or nothing is left after clipping.
  bool drawGlyph(Image* image, char character, int x, int y, uint32_t colour) const;
  // Draws a zero-terminated text from (x, y); each character with a code >= 32 advances the pen by
  // its width plus spacing, even when clipped away. Always true.
  bool drawText(Image* image, const char* text, int x, int y, uint32_t colour, int spacing) const;
};

// Sizes the empty image to the text (textWidth + spacing * (length - 1) by textHeight, the length
// counting every character), clears it to black and draws the text at (0, 0).
bool makeTextImage(const Font& font, Image* image, const char* text, uint32_t colour, int spacing);
