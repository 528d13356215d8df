// The frame loop: song time from the timer kept on the heard sound, the timeline row, the scene call
// and the present.
#include "app/frame_loop.h"

#include "app/clock_log.h"
#include "audio/music.h"
#include "platform/xp.h"
#include "shared/globals.h"

Screen screen;
float demoTime = 0.0f;
float lastTime = 0.0f;
int32_t currentRow = 0;
std::atomic<uint8_t> quitRequested{0};
std::atomic<uint8_t> paused{0};

namespace {

// A little more than a frame: the heard position's own jitter stays inside it, while a stall of
// the process, of the page or of the sound goes past it.
constexpr double kResyncSeconds = 0.02;

double clockShift = 0.0;  // added to the timer's readings since the sound was last found elsewhere
double lastHeard = -1.0;  // what the output said at the last reading, for the clock log

// The timer, unless it has parted from the song heard: then the heard position, and the timer is
// shifted to read it from now on. The output is pumped first, so an offline one is heard exactly
// where the clock stands and never moves it.
double readClock() {
  const double timer = xp_timer_seconds();
  double now = timer + clockShift;
  musicPump(now);
  const double heard = musicHeardSeconds(song);
  lastHeard = heard;
  if (heard >= 0.0 && (now - heard > kResyncSeconds || heard - now > kResyncSeconds)) {
    clockShift = heard - timer;
    now = heard;
  }
  return now;
}

// The sound's turn while the loop or a back end waits: the clock's reading, as a frame would take it.
void pumpSound() { musicPump(xp_timer_seconds() + clockShift); }

void runFrames(Timeline* table);

}  // namespace

void resetFrameLoop() {
  demoTime = 0.0f;
  lastTime = 0.0f;
  currentRow = 0;
  quitRequested = 0;
  paused = 0;
  clockShift = 0.0;
  lastHeard = -1.0;
}

int onKey(int key, int) {
  if (key == 27) quitRequested = 1;
  if (key == 80) paused = paused ? 0 : 1;
  return 0;
}

void runFrameLoop(Timeline* table) {
  xp_wait_callback(pumpSound);
  runFrames(table);
  xp_wait_callback(nullptr);
}

namespace {

void runFrames(Timeline* table) {
  for (;;) {
    // Held on purpose with nothing drawn; the music and the timer run on, and the first frame
    // after the pause catches up with them. Escape ends a hold at once.
    while (paused && !quitRequested) {
      xp_yield();
      pumpSound();
    }
    if (quitRequested) return;
    const double now = readClock();
    // Song time never runs backwards: where the sound is found behind the last frame, the picture
    // holds until the sound has caught up with it.
    float frameDelta = float(now - lastTime);
    if (frameDelta < 0.0f) frameDelta = 0.0f;
    lastTime += frameDelta;
    demoTime += frameDelta;
    clockLogFrame(now - clockShift, demoTime, lastHeard);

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

}  // namespace
