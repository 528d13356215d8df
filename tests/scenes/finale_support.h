// Test set-up shared by the slab wave, dented ball and cube lattice tests: the font cut as the driver
// does, the title the finale borrows, the three set-ups in the driver's order, a picture.
#pragma once

#include "shared/globals.h"
#include "gfx2d/font.h"
#include "scenes/cube_lattice.h"
#include "scenes/dented_ball.h"
#include "scenes/opening.h"
#include "scenes/slab_wave.h"

inline void setUpFinaleScenes() {
  static bool done = false;
  if (done) return;
  done = true;
  if (font.glyphCount == 0) buildFont();
  setupTitle();
  setupWaveScene();
  setupCubeScene();
  setupBlobScene();
}

// A 640 x 320 picture like the driver's, with the allocation's slack.
struct ScenePicture {
  Image image;
  ScenePicture() { image.allocate(640, 320); }
  uint32_t at(int x, int y) const { return image.pixels[y * 640 + x]; }
};
