// Test set-up shared by the opening and world scene tests: the font as the driver builds it, then
// the two scenes' set-ups, once per test program.
#pragma once

#include "shared/globals.h"
#include "gfx2d/font.h"
#include "scenes/opening.h"
#include "scenes/world.h"

inline void setUpOpeningAndWorld() {
  static bool done = false;
  if (done) return;
  done = true;
  if (font.glyphCount == 0) buildFont();
  setupTitle();
  setupWorldScene();
}

// A 640 x 320 picture like the driver's, with the allocation's slack.
struct ScenePicture {
  Image image;
  ScenePicture() { image.allocate(640, 320); }
  uint32_t at(int x, int y) const { return image.pixels[y * 640 + x]; }
};
