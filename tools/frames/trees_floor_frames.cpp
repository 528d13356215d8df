// Writes frames of the trees and tower and the cloud floor scenes as PNG files, to look at by eye.
#include <cstdio>
#include <string>

#include "app/demo.h"
#include "scenes/cloud_floor.h"
#include "scenes/trees_tower.h"
#include "shared/globals.h"
#include "tools/frames/write_picture.h"

// Usage: trees_floor_frames OUTPUT_DIR. Every set-up runs, in the demo's order.
int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  buildFont();
  setUpScenes();
  int failures = 0;
  const struct {
    int variant;
    float start, duration;
  } rows[] = {{0, 51.41f, 4.29f}, {1, 55.70f, 8.54f}, {2, 64.24f, 4.28f}};
  // Trees: a few frames a row, in order, so the slab carries its scale as in the demo.
  for (const auto& row : rows) {
    for (float progress : {0.05f, 0.3f, 0.6f, 0.9f}) {
      const float time = row.start + progress * row.duration;
      treeScene(&picture, time, time - 51.41f, progress, 0.016f, row.variant);
      char name[64];
      std::snprintf(name, sizeof name, "/trees_v%d_%03d.png", row.variant,
                    static_cast<int>(progress * 100));
      if (!writePicture(dir + name)) ++failures;
    }
  }
  for (float runTime : {0.5f, 2.5f, 6.0f, 12.0f, 19.0f}) {
    floorScene(&picture, 68.52f + runTime, runTime, runTime / 19.28f, 0.016f, 0);
    char name[64];
    std::snprintf(name, sizeof name, "/floor_%04.1f.png", runTime);
    if (!writePicture(dir + name)) ++failures;
  }
  return failures ? 1 : 0;
}
