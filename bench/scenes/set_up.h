// The scene benchmarks' set-up: the font and every scene's set-up in the driver's order, once.
#pragma once

#include "app/demo.h"
#include "shared/globals.h"

inline void setUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  buildFont();
  setUpScenes();
}
