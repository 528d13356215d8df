// Support for the trees and cloud floor tests: the font cut as the driver does, a picture.
#pragma once

#include "shared/globals.h"
#include "gfx2d/font.h"
#include "gfx2d/image.h"

// Cuts the global font from the embedded sheet once.
inline void buildSceneFont() {
  if (font.glyphCount == 0) buildFont();
}

// A 640 x 320 picture whose slack after the last row holds a marker, to catch stray writes.
constexpr uint32_t kSlackMarker = 0xA5A5A5A5;
inline void allocateMarkedPicture(Image* image) {
  image->allocate(640, 320);
  for (int n = 0; n < kImageSlackPixels; ++n) image->pixels[640 * 320 + n] = kSlackMarker;
}
// A line's partner pixel may fall one row below the picture; anything past that is a stray write.
inline bool slackBeyondFirstRowIntact(const Image& image) {
  for (int n = 640; n < kImageSlackPixels; ++n)
    if (image.pixels[640 * 320 + n] != kSlackMarker) return false;
  return true;
}
