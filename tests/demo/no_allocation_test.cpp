// The frame loop allocates nothing: the whole driver runs on the headless back end over a second of
// every timeline row at 60 fps, and every allocation between the first and the last present is
// counted. Scenes that allocate, or a sound path that does, are shown to be caught.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/demo.h"
#include "app/frame_loop.h"
#include "app/timeline.h"
#include "audio/offline.h"
#include "platform/headless/headless.h"
#include "tests/support/allocation_count.h"
#include "tests/support/headless_demo.h"

namespace {

constexpr int kFramesPerRow = 60;
constexpr double kFrameStep = 1.0 / 60.0;
constexpr int kMaxFrames = kTimelineRows * kFramesPerRow;

// The clock: one second of frames from the middle of each row (the whole row when it is shorter),
// then a jump to the next row's stretch. Made before the run, so reading it allocates nothing.
struct StretchClock {
  double times[kMaxFrames];
  int frames = 0;
};

void buildStretchClock(StretchClock* clock) {
  float start = 0.0f;
  clock->frames = 0;
  for (int row = 0; row < kTimelineRows; ++row) {
    double end = timeline.rows[row].end;
    double first = 0.5 * (start + end) - 0.5;
    if (first < start) first = start;
    for (int i = 0; i < kFramesPerRow && first + i * kFrameStep < end; ++i) {
      clock->times[clock->frames++] = first + i * kFrameStep;
    }
    start = timeline.rows[row].end;
  }
}

double readStretchClock(int64_t frame, void* user) {
  const StretchClock* clock = static_cast<const StretchClock*>(user);
  // Frame 0 is start-up's own reading at the song's start; past the last stretch, the end.
  if (frame == 0) return 0.0;
  if (frame > clock->frames) return 200.0;
  return clock->times[frame - 1];
}

struct LoopWatch {
  int64_t lastFrame = 0;  // the run ends after the present of this frame
  int64_t frames = 0;
  int framesInRow[kTimelineRows] = {};
};

// Counting starts after the first present and stops at the last: it covers the clock readings,
// the sound rendered for them, the scene calls and the presents of every frame but the first.
bool watchPresent(const HeadlessFrame& frame, void* user) {
  LoopWatch* watch = static_cast<LoopWatch*>(user);
  ++watch->frames;
  if (currentRow >= 0 && currentRow < kTimelineRows) ++watch->framesInRow[currentRow];
  if (frame.index == 0) startCountingAllocations();
  if (frame.index >= watch->lastFrame) {
    stopCountingAllocations();
    return false;
  }
  setAllocationTag(currentRow);
  return true;
}

StretchClock stretchClock;

using FrameLoop = HeadlessDemoTest;

}  // namespace

TEST_F(FrameLoop, AllocatesNothingInAnyTimelineRow) {
  if (!allocationCountIncludesMalloc()) {
    std::fprintf(stderr, "AddressSanitizer owns malloc here: only operator new is counted\n");
  }
  buildStretchClock(&stretchClock);
  LoopWatch watch;
  watch.lastFrame = stretchClock.frames;
  headlessSetFrameClock(readStretchClock, &stretchClock);
  headlessSetPresentHook(watchPresent, &watch);
  ASSERT_EQ(runDemo(), 0);
  stopCountingAllocations();

  for (int row = 0; row < kTimelineRows; ++row) {
    EXPECT_GE(watch.framesInRow[row], kFramesPerRow) << "row " << row;
  }
  EXPECT_EQ(watch.frames, stretchClock.frames + 1);
  EXPECT_EQ(countedAllocations(), 0);
  if (countedAllocations() != 0) printRecordedAllocations();
}

// The count must see what a scene or the sound layer's per-frame path would allocate: frames 1..9
// of one short run each put one allocation into one of them, and each is expected counted.
namespace {

SceneFunction firstScene = nullptr;
enum class Leak { None, SceneNew, SceneMalloc, SoundSink };
Leak leak = Leak::None;

void allocatingScene(Image* picture, float time, float runTime, float progress, float frameDelta,
                     int32_t variant) {
  firstScene(picture, time, runTime, progress, frameDelta, variant);
  if (leak == Leak::SceneNew) {
    volatile char* bytes = new char[64];
    bytes[0] = 1;
    delete[] bytes;
  } else if (leak == Leak::SceneMalloc) {
    void* volatile bytes = std::malloc(64);
    std::free(bytes);
  }
}

void allocatingSink(const int16_t*, int, void*) {
  if (leak != Leak::SoundSink) return;
  int* volatile value = new int(1);
  delete value;
}

constexpr int kControlFrames = 9;
constexpr Leak kLeakOfFrame[kControlFrames + 1] = {
    Leak::None,        Leak::SceneNew,    Leak::SceneNew,  Leak::SceneNew,  Leak::SceneMalloc,
    Leak::SceneMalloc, Leak::SceneMalloc, Leak::SoundSink, Leak::SoundSink, Leak::SoundSink};

struct ControlWatch {
  int64_t countAfter[kControlFrames + 1] = {};
};

// Sets up what the next frame leaks; the sound for a frame is rendered at its clock reading, which
// comes after this present.
bool watchControlPresent(const HeadlessFrame& frame, void* user) {
  ControlWatch* watch = static_cast<ControlWatch*>(user);
  int64_t k = frame.index;
  if (k == 0) startCountingAllocations();
  watch->countAfter[k] = countedAllocations();
  if (k >= kControlFrames) {
    stopCountingAllocations();
    leak = Leak::None;
    return false;
  }
  leak = kLeakOfFrame[k + 1];
  return true;
}

}  // namespace

TEST_F(FrameLoop, CountsWhatAFrameAllocates) {
  firstScene = timeline.rows[0].function;
  timeline.rows[0].function = allocatingScene;
  ControlWatch watch;
  headlessSetFrameRate(60);
  headlessSetPresentHook(watchControlPresent, &watch);
  offlineAudioSetSink(allocatingSink, nullptr);
  ASSERT_EQ(runDemo(), 0);
  stopCountingAllocations();
  timeline.rows[0].function = firstScene;

  for (int k = 1; k <= kControlFrames; ++k) {
    int64_t expected = 1;
    if (kLeakOfFrame[k] == Leak::SceneMalloc && !allocationCountIncludesMalloc()) expected = 0;
    EXPECT_EQ(watch.countAfter[k] - watch.countAfter[k - 1], expected) << "frame " << k;
  }
}
