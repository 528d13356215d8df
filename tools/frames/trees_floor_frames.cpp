// Writes frames of the trees and tower and the cloud floor scenes as PNG files, to look at by eye.
#include <cstdio>
#include <string>

#include "app/demo.h"
#include "app/timeline.h"
#include "shared/globals.h"
#include "tools/frames/write_picture.h"

// Usage: trees_floor_frames OUTPUT_DIR. Every set-up runs, in the demo's order.
int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  buildFont();
  setUpScenes();
  int failures = 0;
  // The driver's own table: rows 10 to 12 are the trees, row 13 the cloud floor.
  prepareTimeline(&timeline);
  // Trees: a few frames a row, in order, so the slab carries its scale as in the demo.
  for (int32_t r = 10; r <= 12; ++r) {
    const TimelineEntry& row = timeline.rows[r];
    for (float progress : {0.05f, 0.3f, 0.6f, 0.9f}) {
      const float time = rowStart(timeline, r) + progress * row.duration;
      row.function(&picture, time, time - row.runStart, progress, 0.016f, row.variant);
      char name[64];
      std::snprintf(name, sizeof name, "/trees_v%d_%03d.png", int(row.variant),
                    static_cast<int>(progress * 100));
      if (!writePicture(dir + name)) ++failures;
    }
  }
  const TimelineEntry& floor = timeline.rows[13];
  for (float runTime : {0.5f, 2.5f, 6.0f, 12.0f, 19.0f}) {
    floor.function(&picture, floor.runStart + runTime, runTime, runTime / floor.duration, 0.016f,
                   floor.variant);
    char name[64];
    std::snprintf(name, sizeof name, "/floor_%04.1f.png", runTime);
    if (!writePicture(dir + name)) ++failures;
  }
  return failures ? 1 : 0;
}
