// The whole driver on the headless back end: start-up, the song kept at the clock, the letterboxed
// frames to the end of the timeline, Escape during the lead-in, and the shared globals.
#include "app/demo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/frame_loop.h"
#include "shared/globals.h"
#include "audio/music.h"
#include "audio/offline.h"
#include "platform/headless/headless.h"

namespace {

struct DemoRun {
  int64_t frames = 0;
  double lastTime = -1.0;
  bool barsBlack = true;
  int64_t audioFrames = 0;
  int lastRow = -1;
  int rowChanges = 0;
};

bool onPresent(const HeadlessFrame& frame, void* user) {
  DemoRun* run = static_cast<DemoRun*>(user);
  ++run->frames;
  run->lastTime = frame.time;
  for (int y : {0, 79, 400, 479}) {
    for (int x = 0; x < frame.width; ++x) {
      uint32_t value;
      std::memcpy(&value, frame.pixels + y * frame.pitch + 4 * x, 4);
      run->barsBlack = run->barsBlack && value == 0;
    }
  }
  int row = FMUSIC_GetRow(song);
  if (row != run->lastRow) ++run->rowChanges;
  run->lastRow = row;
  return true;
}

void countAudio(const int16_t*, int frames, void* user) { static_cast<DemoRun*>(user)->audioFrames += frames; }

void resetDriver() {
  demoTime = lastTime = 0.0f;
  currentRow = 0;
  quitRequested = 0;
  paused = 0;
}

}  // namespace

TEST(RunDemo, PlaysTheTimelineToItsEndWithTheSongInStep) {
  resetDriver();
  DemoRun run;
  headlessSetFrameRate(10);
  headlessSetPresentHook(onPresent, &run);
  offlineAudioSetSink(countAudio, &run);
  EXPECT_EQ(runDemo(), 0);
  headlessSetPresentHook(nullptr, nullptr);
  offlineAudioSetSink(nullptr, nullptr);

  // Frames 0 .. 1439 are drawn (0 s to 143.9 s); the frame reading 144 s ends the loop.
  EXPECT_EQ(run.frames, 1440);
  EXPECT_DOUBLE_EQ(run.lastTime, 143.9);
  EXPECT_EQ(currentRow, kTimelineRows);
  EXPECT_TRUE(run.barsBlack);
  // The audio was rendered up to the last reading, whole samples from the song's start.
  EXPECT_EQ(run.audioFrames, std::llround(144.0 * 44100));
  // The module's row moved with it.
  EXPECT_GT(run.rowChanges, 100);
  // The font was cut before the scenes could use it.
  EXPECT_EQ(font.glyphCount, 95);
}

TEST(RunDemo, EscapeDuringTheLeadInSkipsTheLoop) {
  resetDriver();
  DemoRun run;
  headlessSetPresentHook(onPresent, &run);
  quitRequested = 1;
  EXPECT_EQ(runDemo(), 0);
  headlessSetPresentHook(nullptr, nullptr);
  EXPECT_EQ(run.frames, 0);
}

TEST(Globals, PictureIsAllocatedBeforeAnyDriverCode) {
  EXPECT_NE(picture.pixels, nullptr);
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 320);
  EXPECT_EQ(picture.clip.right, 639.0f);
}
