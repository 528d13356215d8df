// The whole driver on the headless back end: start-up, the song kept at the clock, the letterboxed
// frames to the end of the timeline, Escape during the lead-in, a second run in the same process,
// and the shared globals.
#include "app/demo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/frame_loop.h"
#include "shared/globals.h"
#include "audio/music.h"
#include "audio/offline.h"
#include "platform/headless/headless.h"
#include "tests/support/headless_demo.h"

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

using RunDemo = HeadlessDemoTest;

}  // namespace

TEST_F(RunDemo, PlaysTheTimelineToItsEndWithTheSongInStep) {
  DemoRun run;
  headlessSetFrameRate(10);
  headlessSetPresentHook(onPresent, &run);
  offlineAudioSetSink(countAudio, &run);
  EXPECT_EQ(runDemo(), 0);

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

TEST_F(RunDemo, EscapeDuringTheLeadInSkipsTheLoop) {
  DemoRun run;
  headlessSetPresentHook(onPresent, &run);
  headlessSetSleepHook([](uint32_t, void*) { onKey(27, 1); }, nullptr);
  EXPECT_EQ(runDemo(), 0);
  EXPECT_EQ(run.frames, 0);
}

namespace {

// One hash a frame of the picture rows, and what the driver held when the lead-in began.
struct FrameHashes {
  std::vector<uint64_t> hashes;
  int stopAtRow = -1;  // with P pressed and Escape, after the first frame of this row
  int rowAtLeadIn = -1;
  int pausedAtLeadIn = -1;
  int quitAtLeadIn = -1;
};

bool hashFrame(const HeadlessFrame& frame, void* user) {
  FrameHashes* run = static_cast<FrameHashes*>(user);
  uint64_t hash = 14695981039346656037ull;
  for (int y = 80; y < 400; ++y) {
    const uint8_t* row = frame.pixels + y * frame.pitch;
    for (int x = 0; x < 4 * frame.width; x += 8) {
      uint64_t word;
      std::memcpy(&word, row + x, 8);
      hash = (hash ^ word) * 1099511628211ull;
    }
  }
  run->hashes.push_back(hash);
  if (currentRow != run->stopAtRow) return true;
  onKey(80, 1);
  return false;
}

void noteLeadIn(uint32_t, void* user) {
  FrameHashes* run = static_cast<FrameHashes*>(user);
  run->rowAtLeadIn = currentRow;
  run->pausedAtLeadIn = paused;
  run->quitAtLeadIn = quitRequested;
  // A row or a pause left over would run past the table or hold the run for ever: the values
  // are noted, and the test fails on them instead.
  currentRow = 0;
  paused = 0;
}

void playAtFiveFps(FrameHashes* run) {
  headlessSetFrameRate(5);
  headlessSetPresentHook(hashFrame, run);
  headlessSetSleepHook(noteLeadIn, run);
  EXPECT_EQ(runDemo(), 0);
}

}  // namespace

// The second run is ended in the finale with P down and Escape; by then the orbit spin, the
// slab's scale, both random sequences and every driver value have moved on from a fresh start.
TEST_F(RunDemo, RunsAfterOthersDrawTheFramesOfTheFirst) {
  FrameHashes first, interrupted, again;
  interrupted.stopAtRow = 16;
  playAtFiveFps(&first);
  playAtFiveFps(&interrupted);
  playAtFiveFps(&again);
  ASSERT_EQ(first.hashes.size(), 720u);
  // Frame 622, at 124.4 s, is the finale's first.
  ASSERT_EQ(interrupted.hashes.size(), 623u);
  EXPECT_EQ(again.rowAtLeadIn, 0);
  EXPECT_EQ(again.pausedAtLeadIn, 0);
  EXPECT_EQ(again.quitAtLeadIn, 0);
  ASSERT_EQ(again.hashes.size(), first.hashes.size());
  for (const FrameHashes* run : {&interrupted, &again}) {
    for (size_t i = 0; i < run->hashes.size(); ++i) {
      if (run->hashes[i] != first.hashes[i]) {
        ADD_FAILURE() << "frame " << i << " (" << i / 5.0 << " s) differs from the first run's";
        break;
      }
    }
  }
}
TEST(Globals, PictureIsAllocatedBeforeAnyDriverCode) {
  EXPECT_NE(picture.pixels, nullptr);
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 320);
  EXPECT_EQ(picture.clip.right, 639.0f);
}
