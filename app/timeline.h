// The scene table: which scene draws during which span of song time, and the per-frame scene call.
#pragma once

#include <cstdint>

#include "gfx2d/image.h"

// Draws one whole frame into picture. time is seconds since the song started; runTime is seconds
// since the first of the consecutive rows calling this function began; progress runs from 0 at
// the row's start to 1 at its end (above 1 in a frame that arrives late); frameDelta is seconds
// since the previous frame; variant is the row's phase of the scene.
typedef void (*SceneFunction)(Image* picture, float time, float runTime, float progress,
                              float frameDelta, int32_t variant);

struct TimelineEntry {
  SceneFunction function;
  int32_t variant;
  float duration;  // end - start, filled by prepareTimeline
  float runStart;  // start of the first row of this row's run of one function, filled likewise
  float end;       // song time at which the row ends; the row starts where the previous one ends
};

constexpr int32_t kTimelineRows = 20;

struct Timeline {
  TimelineEntry rows[kTimelineRows];
  int32_t count;  // rows in use, at most kTimelineRows
};

// The demo's table, statically initialised with durations and run starts still 0.
extern Timeline timeline;

// Fills every row's duration and runStart from the ends and the functions.
void prepareTimeline(Timeline* table);

// A short name of the scene function draws ("opening", "lattice"), for tables of the rows; "?" for
// a function the demo's timeline does not call.
const char* sceneName(SceneFunction function);

// The scene's title as the README lists the seven scenes ("Opening", "Cube lattice"); "?" likewise.
const char* sceneTitle(SceneFunction function);

// The row's start: the previous row's end, 0 for row 0.
inline float rowStart(const Timeline& table, int32_t row) {
  return row > 0 ? table.rows[row - 1].end : 0.0f;
}
