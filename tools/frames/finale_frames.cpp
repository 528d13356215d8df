// Writes PNG frames of the slab wave, dented ball and cube lattice scenes, to look at by eye.
#include <cstdio>
#include <string>
#include <vector>

#include "app/demo.h"
#include "app/timeline.h"
#include "scenes/cube_lattice.h"
#include "scenes/dented_ball.h"
#include "scenes/opening.h"
#include "scenes/slab_wave.h"
#include "shared/globals.h"
#include "tools/frames/write_picture.h"

namespace {

// The timeline rows of the three scenes, with a name for each row's files.
const struct {
  int row;
  const char* name;
} kRows[] = {{14, "wave"}, {15, "blob"}, {16, "cube0"}, {17, "cube1"}, {18, "cube2"}, {19, "cube3"}};

}  // namespace

// Usage: finale_frames OUTPUT_DIR [PROGRESS...]. Without progresses, five frames a row of the
// timeline, at the times the driver would pass.
int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  std::vector<float> progresses;
  for (int i = 2; i < argc; ++i) progresses.push_back(std::stof(argv[i]));
  if (progresses.empty()) progresses = {0.0f, 0.1f, 0.3f, 0.6f, 0.95f};
  buildFont();
  setUpScenes();
  int failures = 0;
  prepareTimeline(&timeline);
  for (const auto& named : kRows) {
    const TimelineEntry& row = timeline.rows[named.row];
    for (float progress : progresses) {
      float time = rowStart(timeline, named.row) + progress * row.duration;
      row.function(&picture, time, time - row.runStart, progress, 0.016f, row.variant);
      char name[64];
      std::snprintf(name, sizeof name, "/%s_%03d.png", named.name, int(progress * 1000 + 0.5f));
      if (!writePicture(dir + name)) ++failures;
    }
  }
  return failures ? 1 : 0;
}
