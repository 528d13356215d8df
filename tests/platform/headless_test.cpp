// The headless back end: the virtual clock, the present hook and its Escape, the memory display.
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/xp.h"

namespace {

// Drives the xp_ calls against a back end with no window, where each lock and unlock pair presents
// one frame, moves the clock one step and runs the present hook. The fixture opens a 640 by 480
// display at 32 bits before each test and shuts everything down after it. What the callbacks see
// comes back through the hook's user pointer or through the shared key list, which setup empties.
struct Seen {
  std::vector<HeadlessFrame> frames;
  int64_t stopAt = -1;  // the frame whose hook asks the run to end
};

bool recordFrame(const HeadlessFrame& frame, void* user) {
  Seen* seen = static_cast<Seen*>(user);
  seen->frames.push_back(frame);
  return frame.index != seen->stopAt;
}

// Releases are stored as negative codes, so one list keeps both kinds of event in order: Escape
// down then up reads 27, -27.
std::vector<int> keys;
int recordKey(int key, int pressed) {
  keys.push_back(pressed ? key : -key);
  return 0;
}

// A failed ASSERT here returns from this helper only; the calling test carries on.
void presentOnce() {
  uint8_t* bits = nullptr;
  int32_t pitch = 0;
  ASSERT_EQ(xp_display_lock(&bits, &pitch), 0);
  ASSERT_EQ(xp_display_unlock(), 0);
}

struct HeadlessTest : testing::Test {
  void SetUp() override {
    headlessSetFrameRate(60);
    headlessSetPresentHook(nullptr, nullptr);
    keys.clear();
    ASSERT_EQ(xp_timer_init(), 0);
    ASSERT_EQ(xp_display_open(640, 480, 32), 0);
  }
  void TearDown() override { xp_shutdown(); }
};

}  // namespace

TEST_F(HeadlessTest, ClockMovesOneFramePerPresentFromTheLastZero) {
  EXPECT_EQ(xp_timer_seconds(), 0.0);
  EXPECT_EQ(xp_timer_seconds(), 0.0);  // reading does not move it
  xp_sleep(50);                        // nor does sleeping
  EXPECT_EQ(xp_timer_seconds(), 0.0);
  for (int k = 1; k <= 3; ++k) {
    presentOnce();
    // Exact equality suits a time worked out from the frame count; adding 1/60 over and over could
    // drift by rounding.
    EXPECT_EQ(xp_timer_seconds(), k / 60.0);
  }
  xp_timer_reset();
  EXPECT_EQ(xp_timer_seconds(), 0.0);
  headlessSetFrameRate(25);
  presentOnce();
  EXPECT_EQ(xp_timer_seconds(), 1 / 25.0);

  // Static, so the lambda can read it without a capture and still convert to a plain function
  // pointer. The repeated 4.27 lets two frames share one time.
  static const double kTimes[] = {0.0, 0.25, 4.27, 4.27, 100.0};
  headlessSetFrameClock([](int64_t frame, void*) { return kTimes[frame]; }, nullptr);
  xp_timer_reset();
  for (double expected : kTimes) {
    EXPECT_EQ(xp_timer_seconds(), expected);
    presentOnce();
  }
}

TEST_F(HeadlessTest, HookSeesEveryPresentAndCanEndTheRunWithEscape) {
  ASSERT_EQ(xp_keyboard_init(recordKey), 0);
  Seen seen;
  seen.stopAt = 2;
  headlessSetPresentHook(recordFrame, &seen);
  for (int k = 0; k < 3; ++k) presentOnce();
  ASSERT_EQ(seen.frames.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(seen.frames[k].index, k);
    EXPECT_EQ(seen.frames[k].time, k / 60.0);
    EXPECT_EQ(seen.frames[k].width, 640);
    EXPECT_EQ(seen.frames[k].height, 480);
    EXPECT_EQ(seen.frames[k].pitch, 2560);
    EXPECT_EQ(seen.frames[k].bitsPerPixel, 32);
  }
  // Only the last hook asked to stop: Escape pressed and released once.
  EXPECT_EQ(keys, (std::vector<int>{27, -27}));
}

TEST_F(HeadlessTest, DisplayStartsBlackAndKeepsItsMemoryBetweenFrames) {
  uint8_t* bits = nullptr;
  int32_t pitch = 0;
  ASSERT_EQ(xp_display_lock(&bits, &pitch), 0);
  ASSERT_EQ(pitch, 2560);
  for (int i = 0; i < 2560 * 480; ++i) ASSERT_EQ(bits[i], 0);
  uint8_t* first = bits;
  // The last byte of the last row, so the later check reaches the very end of the display memory.
  bits[2560 * 479 + 2559] = 7;
  uint8_t* again = nullptr;
  EXPECT_EQ(xp_display_lock(&again, &pitch), -1);  // one lock at a time
  EXPECT_EQ(again, nullptr);
  ASSERT_EQ(xp_display_unlock(), 0);
  EXPECT_EQ(xp_display_unlock(), -1);
  ASSERT_EQ(xp_display_lock(&bits, &pitch), 0);
  EXPECT_EQ(bits, first);
  EXPECT_EQ(bits[2560 * 479 + 2559], 7);
  ASSERT_EQ(xp_display_unlock(), 0);

  xp_display_close();
  // bits still holds the old address here, so reading null afterwards proves that the failed lock
  // overwrote it.
  EXPECT_EQ(xp_display_lock(&bits, &pitch), -1);
  EXPECT_EQ(bits, nullptr);
  EXPECT_EQ(pitch, 0);
  xp_display_close();  // closing twice is harmless
}

TEST_F(HeadlessTest, MessagesGoToStandardError) {
  testing::internal::CaptureStderr();
  xp_message("screen.open() failed");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "screen.open() failed\n");
}
