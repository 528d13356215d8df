// Cutting the font from its glyph sheet, measuring texts, and drawing glyphs, texts and text images.
#include "gfx2d/font.h"

#include <cstdlib>

#include "base/fatal.h"
#include "gfx2d/kernels.h"

Font::~Font() {
  glyphCount = 0;
  std::free(coverage);
  coverage = nullptr;
}

static bool isMarker(const Image& sheet, int x, int y) {
  if (x < 0 || y < 0 || x >= sheet.width || y >= sheet.height) return true;
  uint32_t p = sheet.pixels[int64_t(y) * sheet.width + x];
  return p == 0x0000FF00u || (p & 0xFF) == 0xFF;
}

bool Font::build(const Image& sheet) {
  glyphHeight = 0;
  while (!isMarker(sheet, 1, 1 + glyphHeight)) ++glyphHeight;

  // First pass: find the boxes; offsets hold the sheet pixel index of each box's top-left for now.
  glyphCount = 0;
  int64_t totalWidth = 0;
  int col = 1;
  int row = 1;
  for (;;) {
    GlyphEntry& glyph = glyphs[glyphCount];
    glyph.offset = row * sheet.width + col;
    glyph.width = 0;
    while (!isMarker(sheet, col, row)) {
      ++col;
      ++glyph.width;
      ++totalWidth;
    }
    ++glyphCount;
    if (glyphCount >= kFontMaxGlyphs) break;

    while (isMarker(sheet, col, row) && col < sheet.width) ++col;
    if (isMarker(sheet, col, row)) {
      // End of the line: the next line starts at the first non-marker going down column 1.
      row += glyphHeight;
      col = 1;
      while (isMarker(sheet, 1, row) && row < sheet.height) ++row;
      if (isMarker(sheet, 1, row)) break;
    }
  }

  // Second pass: copy each box's blue bytes, ink and background alike. A box that runs past the
  // sheet's bottom reads background there instead of memory beyond the sheet.
  std::free(coverage);
  coverage = static_cast<uint8_t*>(std::malloc(size_t(totalWidth * glyphHeight) + 1));
  if (coverage == nullptr) fatalError("out of memory cutting the font");
  int32_t position = 0;
  for (int i = 0; i < glyphCount; ++i) {
    GlyphEntry& glyph = glyphs[i];
    int boxX = glyph.offset % sheet.width;
    int boxY = glyph.offset / sheet.width;
    for (int y = 0; y < glyphHeight; ++y) {
      for (int x = 0; x < glyph.width; ++x) {
        bool inside = boxY + y < sheet.height;
        uint32_t p = inside ? sheet.pixels[int64_t(boxY + y) * sheet.width + boxX + x] : 0;
        coverage[position + y * glyph.width + x] = uint8_t(p & 0xFF);
      }
    }
    glyph.offset = position;
    position += glyph.width * glyphHeight;
  }
  return true;
}

// Width of the character's glyph, 0 for control codes, codes 127 to 255 and missing glyphs.
static int advanceOf(const Font& font, char character) {
  int i = static_cast<signed char>(character) - kFontFirstCode;
  if (i < 0 || i >= font.glyphCount) return 0;
  return font.glyphs[i].width;
}

int Font::textWidth(const char* text) const {
  int widest = 0;
  int line = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\n') {
      line = 0;
      continue;
    }
    line += advanceOf(*this, *p);
    if (line > widest) widest = line;
  }
  return widest;
}

int Font::textHeight(const char* text) const {
  int lines = 1;
  for (const char* p = text; *p != '\0'; ++p) lines += *p == '\n';
  return glyphHeight * lines;
}

bool Font::drawGlyph(Image* image, char character, int x, int y, uint32_t colour) const {
  int i = static_cast<signed char>(character) - kFontFirstCode;
  if (i < 0 || i >= glyphCount) return false;
  const GlyphEntry& glyph = glyphs[i];
  int drawWidth = glyph.width;
  int rows = glyphHeight;
  const uint8_t* mask = coverage + glyph.offset;
  const ClipRect& clip = image->clip;
  if (float(x) < clip.left) {
    int skip = int(clip.left - float(x));
    drawWidth -= skip;
    mask += skip;
    x = int(clip.left);
  }
  if (float(y) < clip.top) {
    int skip = int(clip.top - float(y));
    rows -= skip;
    mask += skip * glyph.width;
    y = int(clip.top);
  }
  if (float(x + drawWidth) > clip.right + 1.0f) drawWidth = int(clip.right + 1.0f - float(x));
  if (float(y + rows) > clip.bottom + 1.0f) rows = int(clip.bottom + 1.0f - float(y));
  if (drawWidth <= 0 || rows <= 0) return false;
  uint32_t* dst = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(image->pixels) +
                                              int64_t(y) * image->pitch) + x;
  pixelKernels().coverageBlendRect(mask, glyph.width, colour, dst, image->pitch, drawWidth, rows);
  return true;
}

bool Font::drawText(Image* image, const char* text, int x, int y, uint32_t colour,
                    int spacing) const {
  int penX = x;
  int penY = y;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\n') {
      penX = x;
      penY += glyphHeight;
      continue;
    }
    drawGlyph(image, *p, penX, penY, colour);
    if (static_cast<signed char>(*p) >= kFontFirstCode) penX += advanceOf(*this, *p) + spacing;
  }
  return true;
}

bool makeTextImage(const Font& font, Image* image, const char* text, uint32_t colour, int spacing) {
  int length = 0;
  while (text[length] != '\0') ++length;
  int width = font.textWidth(text) + spacing * (length - 1);
  // An empty text with spacing would come out a negative width; it makes an empty image instead.
  if (width < 0) width = 0;
  image->allocate(width, font.textHeight(text));
  clearImage(image, 0);
  return font.drawText(image, text, 0, 0, colour, spacing);
}
