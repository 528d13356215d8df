// Frames that arrive late: a clock that stalls from the song's start to near its end, so the
// driver crosses the rows one frame each with progress far above 1 and fades far outside 0..1, as
// after a long hold of P. Under the sanitizers any undefined colour arithmetic ends the test.
#include <gtest/gtest.h>

#include <cstring>

#include "app/demo.h"
#include "app/frame_loop.h"
#include "app/timeline.h"
#include "platform/headless/headless.h"
#include "tests/support/headless_demo.h"

namespace {

struct Stall {
  double to;  // every frame after the first reads this
};

double stalledClock(int64_t frame, void* user) {
  return frame == 0 ? 0.0 : static_cast<Stall*>(user)->to;
}

struct Seen {
  int frames = 0;
  int rows[kTimelineRows + 1] = {};
  int topByteRows[kTimelineRows + 1] = {};  // frames of each row with a pixel's fourth byte set
};

bool onPresent(const HeadlessFrame& frame, void* user) {
  Seen* seen = static_cast<Seen*>(user);
  ++seen->frames;
  if (currentRow < 0 || currentRow >= kTimelineRows) return false;
  ++seen->rows[currentRow];
  // Channels are bytes of their own: a colour from an out-of-range fade never reaches the fourth.
  bool topByteSet = false;
  for (int y = 80; y < 400 && !topByteSet; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      uint32_t p;
      std::memcpy(&p, frame.pixels + y * frame.pitch + 4 * x, 4);
      if (p >> 24 != 0) {
        topByteSet = true;
        break;
      }
    }
  }
  if (topByteSet) ++seen->topByteRows[currentRow];
  // The loop would otherwise stay in the last row until Escape.
  return seen->frames < 60;
}

using LateFrames = HeadlessDemoTest;

}  // namespace

// One run: a stall to 143.99 s gives every row after the first one frame, row r with progress
// (143.99 - start) / duration, up to about 11 in row 1, and each fade that way far out of range.
TEST_F(LateFrames, EveryRowDrawsOnceWithProgressFarAboveOne) {
  Stall stall{143.99};
  Seen seen;
  headlessSetFrameClock(stalledClock, &stall);
  headlessSetPresentHook(onPresent, &seen);
  EXPECT_EQ(runDemo(), 0);
  // Frame 0 draws row 0 at time 0 (a row is entered late only by crossing its start); then one
  // frame a row; the last row holds until the hook stops.
  for (int row = 0; row < kTimelineRows - 1; ++row) EXPECT_EQ(seen.rows[row], 1) << row;
  EXPECT_EQ(seen.rows[kTimelineRows - 1], 60 - (kTimelineRows - 1));
  EXPECT_EQ(seen.frames, 60);
  for (int row = 0; row < kTimelineRows; ++row) EXPECT_EQ(seen.topByteRows[row], 0) << row;
}

// A stall past the song's end (P held over it): the last rows are drawn at 150 s, where the
// finale's fades are well below 0, and then the timeline is exhausted.
TEST_F(LateFrames, AStallPastTheEndDrawsEveryRowOnceAndEnds) {
  Stall stall{150.0};
  Seen seen;
  headlessSetFrameClock(stalledClock, &stall);
  headlessSetPresentHook(onPresent, &seen);
  EXPECT_EQ(runDemo(), 0);
  for (int row = 0; row < kTimelineRows; ++row) EXPECT_EQ(seen.rows[row], 1) << row;
  EXPECT_EQ(seen.frames, kTimelineRows);
  EXPECT_EQ(currentRow, kTimelineRows);
  for (int row = 0; row < kTimelineRows; ++row) EXPECT_EQ(seen.topByteRows[row], 0) << row;
}
