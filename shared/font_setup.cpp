// The demo's font, cut from the embedded glyph sheet once its size is checked.
#include "assets/embedded.h"
#include "base/fatal.h"
#include "shared/globals.h"

void buildFont() {
  // The sheet's bytes are a generated asset: a sheet of another size would be read past its end.
  if (glyphSheetBitsSize != static_cast<unsigned long>(kGlyphSheetWidth) * kGlyphSheetHeight / 8) {
    fatalError("the embedded glyph sheet is not 512 x 289 bits");
  }
  Image sheet;
  expandBitmap(&sheet, glyphSheetBits, kGlyphSheetWidth, kGlyphSheetHeight);
  font.build(sheet);
}
