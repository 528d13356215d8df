// The frame loop: song time from the timer, the timeline row, the scene call and the present.
#include "app/frame_loop.h"

#include "shared/globals.h"
#include "platform/xp.h"

Screen screen;
float demoTime = 0.0f;
float lastTime = 0.0f;
int32_t currentRow = 0;
std::atomic<uint8_t> quitRequested{0};
std::atomic<uint8_t> paused{0};

void resetFrameLoop() {
  demoTime = 0.0f;
  lastTime = 0.0f;
  currentRow = 0;
  quitRequested = 0;
  paused = 0;
}

int onKey(int key, int) {
  if (key == 27) quitRequested = 1;
  if (key == 80) paused = paused ? 0 : 1;
  return 0;
}

void runFrameLoop(Timeline* table) {
  for (;;) {
    // Held on purpose with nothing drawn; the music and the timer run on, and the first frame
    // after the pause catches up with them.
    while (paused) xp_yield();
    double now = xp_timer_seconds();
    float frameDelta = float(now - lastTime);
    lastTime += frameDelta;
    demoTime += frameDelta;

    // A row's end belongs to the next row. A late frame moves one row only, so every row gets at
    // least one frame.
    if (demoTime >= table->rows[currentRow].end) {
      ++currentRow;
      if (currentRow == table->count) return;
    }
    const TimelineEntry& row = table->rows[currentRow];
    float runTime = demoTime - row.runStart;
    float progress = (demoTime - rowStart(*table, currentRow)) / row.duration;
    row.function(&picture, demoTime, runTime, progress, frameDelta, row.variant);

    screen.present(&picture, picture.clip, Vec2{0.0f, 80.0f});
    if (quitRequested) return;
  }
}
