// The demo's 20-row timeline, its ends on the music's beat, and the start-up pass that fills it in.
#include "app/timeline.h"

#include "scenes/cloud_floor.h"
#include "scenes/cube_lattice.h"
#include "scenes/dented_ball.h"
#include "scenes/opening.h"
#include "scenes/slab_wave.h"
#include "scenes/trees_tower.h"
#include "scenes/world.h"

// Every row names its scene, variant and end; durations and run starts are filled at start-up.
Timeline timeline = {
    {
        {tunnelScene, 0, 0.0f, 0.0f, 4.27f},
        {tunnelScene, 1, 0.0f, 0.0f, 17.11f},
        {tunnelScene, 2, 0.0f, 0.0f, 21.4f},
        {tunnelScene, 3, 0.0f, 0.0f, 25.7f},
        {tunnelScene, 4, 0.0f, 0.0f, 29.97f},
        {tunnelScene, 5, 0.0f, 0.0f, 34.24f},
        {worldScene, 0, 0.0f, 0.0f, 36.52f},
        {worldScene, 1, 0.0f, 0.0f, 42.83f},
        {worldScene, 2, 0.0f, 0.0f, 49.11f},
        {worldScene, 3, 0.0f, 0.0f, 51.41f},
        {treeScene, 0, 0.0f, 0.0f, 55.7f},
        {treeScene, 1, 0.0f, 0.0f, 64.24f},
        {treeScene, 2, 0.0f, 0.0f, 68.52f},
        {floorScene, 0, 0.0f, 0.0f, 87.8f},
        {waveScene, 0, 0.0f, 0.0f, 107.03f},
        {blobScene, 0, 0.0f, 0.0f, 124.23f},
        {cubeScene, 0, 0.0f, 0.0f, 132.74f},
        {cubeScene, 1, 0.0f, 0.0f, 141.32f},
        {cubeScene, 2, 0.0f, 0.0f, 143.0f},
        {cubeScene, 3, 0.0f, 0.0f, 144.0f},
    },
    kTimelineRows,
};

namespace {

struct SceneNames {
  SceneFunction function;
  const char* name;
  const char* title;
};
// Keyed by function alone, so rows that differ only in variant share an entry. A scene added to
// the timeline without one here would be named "?".
const SceneNames kNames[] = {{tunnelScene, "opening", "Opening"},
                             {worldScene, "orbit", "Orbiting discs"},
                             {treeScene, "trees", "Trees and tower"},
                             {floorScene, "cloud floor", "Cloud floor"},
                             {waveScene, "slab wave", "Slab wave"},
                             {blobScene, "dented ball", "Dented ball"},
                             {cubeScene, "lattice", "Cube lattice"}};

// Compares function addresses entry by entry. The result points into the static table, so nobody
// frees it; null means the function is not listed.
const SceneNames* namesOf(SceneFunction function) {
  for (const auto& entry : kNames) {
    if (entry.function == function) return &entry;
  }
  return nullptr;
}

}  // namespace

const char* sceneName(SceneFunction function) {
  const SceneNames* names = namesOf(function);
  return names ? names->name : "?";
}

const char* sceneTitle(SceneFunction function) {
  const SceneNames* names = namesOf(function);
  return names ? names->title : "?";
}

// One pass in row order, carrying the previous row's end and function. Only ends and functions are
// input, so a second call gives the same values. Ends must rise from row to row, since the frame
// loop divides by duration.
void prepareTimeline(Timeline* table) {
  float previousEnd = 0.0f;
  SceneFunction previousFunction = nullptr;
  for (int32_t i = 0; i < table->count; ++i) {
    TimelineEntry& row = table->rows[i];
    // Row 1, for example, lasts 17.11 - 4.27 = 12.84 seconds.
    row.duration = row.end - previousEnd;
    // Rows 6 to 9 all call worldScene, so each gets 34.24, the end of row 5, and runTime carries
    // on across the variants. Testing i first keeps row 0 from reading a row before the table.
    if (i > 0 && row.function == previousFunction) {
      row.runStart = table->rows[i - 1].runStart;
    } else {
      row.runStart = previousEnd;
      previousFunction = row.function;
    }
    previousEnd = row.end;
  }
}
