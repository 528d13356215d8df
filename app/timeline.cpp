// The demo's 20-row timeline, its ends on the music's beat, and the start-up pass that fills it in.
#include "app/timeline.h"

#include "app/placeholder_scene.h"

// Until the scenes land, their rows draw the placeholder; each row keeps its variant and end.
Timeline timeline = {
    {
        {placeholderScene, 0, 0.0f, 0.0f, 4.27f},
        {placeholderScene, 1, 0.0f, 0.0f, 17.11f},
        {placeholderScene, 2, 0.0f, 0.0f, 21.4f},
        {placeholderScene, 3, 0.0f, 0.0f, 25.7f},
        {placeholderScene, 4, 0.0f, 0.0f, 29.97f},
        {placeholderScene, 5, 0.0f, 0.0f, 34.24f},
        {placeholderScene, 0, 0.0f, 0.0f, 36.52f},
        {placeholderScene, 1, 0.0f, 0.0f, 42.83f},
        {placeholderScene, 2, 0.0f, 0.0f, 49.11f},
        {placeholderScene, 3, 0.0f, 0.0f, 51.41f},
        {placeholderScene, 0, 0.0f, 0.0f, 55.7f},
        {placeholderScene, 1, 0.0f, 0.0f, 64.24f},
        {placeholderScene, 2, 0.0f, 0.0f, 68.52f},
        {placeholderScene, 0, 0.0f, 0.0f, 87.8f},
        {placeholderScene, 0, 0.0f, 0.0f, 107.03f},
        {placeholderScene, 0, 0.0f, 0.0f, 124.23f},
        {placeholderScene, 0, 0.0f, 0.0f, 132.74f},
        {placeholderScene, 1, 0.0f, 0.0f, 141.32f},
        {placeholderScene, 2, 0.0f, 0.0f, 143.0f},
        {placeholderScene, 3, 0.0f, 0.0f, 144.0f},
    },
    kTimelineRows,
};

void prepareTimeline(Timeline* table) {
  float previousEnd = 0.0f;
  SceneFunction previousFunction = nullptr;
  for (int32_t i = 0; i < table->count; ++i) {
    TimelineEntry& row = table->rows[i];
    row.duration = row.end - previousEnd;
    if (i > 0 && row.function == previousFunction) {
      row.runStart = table->rows[i - 1].runStart;
    } else {
      row.runStart = previousEnd;
      previousFunction = row.function;
    }
    previousEnd = row.end;
  }
}
