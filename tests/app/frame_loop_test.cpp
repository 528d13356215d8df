// The frame loop on the headless clock: row changes, the times each scene call gets, the end of the
// timeline, Escape after the present, and the key callback's flags.
#include "app/frame_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shared/globals.h"
#include "platform/headless/headless.h"
#include "platform/xp.h"

namespace {

// One scene call as record saw it, or as a test case expects it. The float members are compared
// with EXPECT_EQ, so expected values must match exactly; the cases below use binary fractions such
// as 0.875 for that reason.
struct Call {
  int scene;  // 0 for sceneA, 1 for sceneB
  float time, runTime, progress, frameDelta;
  int32_t variant;
};

std::vector<Call> calls;
std::vector<double> frameTimes;
// Index, counted from 0, of the frame at which onPresent returns false; -1 matches no frame.
int64_t stopAtFrame = -1;
int presents = 0;
bool barsBlack = true;
bool pictureShown = true;

// A different colour for each call number, and not black for the few hundred calls made here, so a
// picture can be told from the bars and from the picture of the call before.
uint32_t colourOfCall(size_t n) { return 0x00102030u + uint32_t(n); }

void record(int scene, Image* target, float time, float runTime, float progress, float frameDelta,
            int32_t variant) {
  // Filled before push_back, so the size is still this call's own index. onPresent looks the
  // colour up with size() - 1 after the push and gets the same number.
  clearImage(target, colourOfCall(calls.size()));
  calls.push_back({scene, time, runTime, progress, frameDelta, variant});
}
void sceneA(Image* p, float t, float r, float g, float d, int32_t v) { record(0, p, t, r, g, d, v); }
void sceneB(Image* p, float t, float r, float g, float d, int32_t v) { record(1, p, t, r, g, d, v); }

double frameClock(int64_t frame, void*) {
  // Past the end of the list the clock jumps to 10 s. That is beyond the 4 s of threeRows, so a
  // loop over that table ends even when its case lists no closing time.
  return frame < int64_t(frameTimes.size()) ? frameTimes[frame] : 10.0;
}

bool onPresent(const HeadlessFrame& frame, void*) {
  ++presents;
  auto pixel = [&](int x, int y) {
    uint32_t value;
    std::memcpy(&value, frame.pixels + y * frame.pitch + 4 * x, 4);
    return value;
  };
  uint32_t colour = colourOfCall(calls.size() - 1);
  // Only the edge pixels of the rows on either side of each border are sampled: 79 and 80 at the
  // top, 399 and 400 at the bottom. The flags only go from true to false, so one bad frame stays
  // visible to the check after the loop.
  for (int y : {0, 79, 400, 479}) barsBlack = barsBlack && pixel(0, y) == 0 && pixel(639, y) == 0;
  for (int y : {80, 399}) pictureShown = pictureShown && pixel(0, y) == colour && pixel(639, y) == colour;
  return frame.index != stopAtFrame;
}

struct FrameLoopTest : testing::Test {
  void SetUp() override {
    calls.clear();
    frameTimes.clear();
    stopAtFrame = -1;
    presents = 0;
    barsBlack = pictureShown = true;
    // The loop's state is global and the tests share a process; without the reset a test would
    // start from the row and flags the last one left.
    resetFrameLoop();
    ASSERT_TRUE(screen.open(kScreenWidth, kScreenHeight));
    ASSERT_EQ(xp_timer_init(), 0);
    ASSERT_EQ(xp_keyboard_init(onKey), 0);
    headlessSetFrameClock(frameClock, nullptr);
    headlessSetPresentHook(onPresent, nullptr);
  }
  void TearDown() override {
    headlessSetPresentHook(nullptr, nullptr);
    headlessSetFrameRate(60);
    screen.close();
  }
};

// Two rows of scene A, then one of scene B: starts 0, 1 and 2; run starts 0, 0 and 2.
Timeline threeRows() {
  Timeline table{};
  table.count = 3;
  // The two zeros are the run start and duration, which prepareTimeline works out from the ends. A
  // row's start is the end of the row before it, so the ends must rise.
  table.rows[0] = {sceneA, 0, 0.0f, 0.0f, 1.0f};
  table.rows[1] = {sceneA, 1, 0.0f, 0.0f, 2.0f};
  table.rows[2] = {sceneB, 7, 0.0f, 0.0f, 4.0f};
  prepareTimeline(&table);
  return table;
}

}  // namespace

// Progress is the time since the row's start over its duration, and runTime the time since the
// run's start. At 3 s in the first case, row 2 (2 s to 4 s) gives progress (3 - 2) / 2 = 0.5 and
// runTime 1. In the second case the frame at 3.5 s leaves row 0 for row 1 only, giving (3.5 - 1) /
// 1 = 2.5; row 2 has to wait for the next frame.
TEST_F(FrameLoopTest, EachFrameCallsItsRowWithItsTimes) {
  struct Case {
    const char* what;
    std::vector<double> times;
    std::vector<Call> expected;
  };
  const Case cases[] = {
      {"row ends are inclusive, runTime carries across one scene's rows, the end calls nothing",
       {0.0, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0},
       {{0, 0.0f, 0.0f, 0.0f, 0.0f, 0},
        {0, 0.5f, 0.5f, 0.5f, 0.5f, 0},
        {0, 1.0f, 1.0f, 0.0f, 0.5f, 1},
        {0, 1.5f, 1.5f, 0.5f, 0.5f, 1},
        {1, 2.0f, 0.0f, 0.0f, 0.5f, 7},
        {1, 3.0f, 1.0f, 0.5f, 1.0f, 7}}},
      {"a long frame moves one row, whose progress then passes 1",
       {0.0, 3.5, 3.75, 5.0},
       {{0, 0.0f, 0.0f, 0.0f, 0.0f, 0},
        {0, 3.5f, 3.5f, 2.5f, 3.5f, 1},
        {1, 3.75f, 1.75f, 0.875f, 0.25f, 7}}},
      {"the first frame can already be past row 0's end",
       {1.25, 2.5},
       {{0, 1.25f, 1.25f, 0.25f, 1.25f, 1}, {1, 2.5f, 0.5f, 0.25f, 1.25f, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Called by hand so that each case starts with no calls and a reset loop. The framework's own
    // SetUp has already run, so opening the screen again must succeed. The times are set
    // afterwards because SetUp clears them.
    SetUp();
    Timeline table = threeRows();
    frameTimes = c.times;
    runFrameLoop(&table);
    ASSERT_EQ(calls.size(), c.expected.size());
    for (size_t i = 0; i < calls.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "frame " << i);
      EXPECT_EQ(calls[i].scene, c.expected[i].scene);
      EXPECT_EQ(calls[i].time, c.expected[i].time);
      EXPECT_EQ(calls[i].runTime, c.expected[i].runTime);
      EXPECT_EQ(calls[i].progress, c.expected[i].progress);
      EXPECT_EQ(calls[i].frameDelta, c.expected[i].frameDelta);
      EXPECT_EQ(calls[i].variant, c.expected[i].variant);
    }
    // The frame that ends the timeline is neither drawn nor presented, so both counts agree.
    EXPECT_EQ(presents, int(calls.size()));
    EXPECT_TRUE(barsBlack);
    EXPECT_TRUE(pictureShown);
    TearDown();
  }
}

TEST_F(FrameLoopTest, DemoTableRunsToSecond144AndStopsWithoutACall) {
  Timeline table = timeline;
  // On a copy, so the shared table keeps its scenes. With one function in every row the whole
  // table is a single run starting at 0, which is why runTime equals time below.
  for (int i = 0; i < table.count; ++i) table.rows[i].function = sceneA;
  prepareTimeline(&table);
  // Row 0 at fractions of its length, then one frame a second: late frames cross row ends.
  frameTimes = {0.0, 1.0, 2.135};
  // No row is shorter than 1 s, so a step of one second never has to cross two row ends, and
  // moving one row a frame is enough to keep up.
  for (int second = 3; second <= 144; ++second) frameTimes.push_back(second);
  runFrameLoop(&table);
  ASSERT_EQ(calls.size(), frameTimes.size() - 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(calls[i].runTime, calls[i].time);
    EXPECT_EQ(calls[i].progress, calls[i].time / 4.27f);
  }
  // Row 19 (143.0 to 144.0, variant 3) gets the frame at 143 s; the frame at 144 s draws nothing.
  EXPECT_EQ(calls.back().time, 143.0f);
  EXPECT_EQ(calls.back().variant, 3);
  EXPECT_EQ(calls.back().progress, 0.0f);
  EXPECT_EQ(currentRow, 20);
  EXPECT_EQ(presents, int(calls.size()));
}

TEST_F(FrameLoopTest, SongTimeIsTheSumOfSinglePrecisionFrameDeltas) {
  Timeline table = threeRows();
  // The last time is 3.99 s, just inside row 2, so all 400 frames are drawn before the clock's 10
  // s ends the loop.
  for (int k = 0; k < 400; ++k) frameTimes.push_back(k / 100.0);
  runFrameLoop(&table);
  ASSERT_EQ(calls.size(), frameTimes.size());
  float last = 0.0f;
  int driftedFrames = 0;  // frames where the sum is not simply the clock rounded to float
  for (size_t i = 0; i < calls.size(); ++i) {
    // The delta is taken from the summed float time, not from the previous clock reading, so the
    // rounding error of one frame is made up in the next and does not pile up.
    float delta = float(frameTimes[i] - double(last));
    last += delta;
    ASSERT_EQ(calls[i].frameDelta, delta) << "frame " << i;
    ASSERT_EQ(calls[i].time, last) << "frame " << i;
    if (last != float(frameTimes[i])) ++driftedFrames;
  }
  // Without at least one such frame, a loop that merely rounded the clock to float would pass too.
  EXPECT_GT(driftedFrames, 0);
}

TEST_F(FrameLoopTest, EscapeEndsTheLoopAfterTheFrameInProgressIsPresented) {
  Timeline table = threeRows();
  frameTimes = {0.0, 0.1, 0.2, 0.3, 0.4};
  // Frames 0, 1 and 2 are drawn and shown; the times 0.3 and 0.4 are never reached.
  stopAtFrame = 2;
  runFrameLoop(&table);
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_EQ(presents, 3);
  EXPECT_TRUE(pictureShown);
  EXPECT_EQ(quitRequested, 1);
}

TEST(OnKey, EscapeQuitsAndPTogglesOnPressAndRelease) {
  struct Step {
    int key, pressed;
    uint8_t quit, pause;
  };
  // The steps run in order on the same flags, so each expected pair depends on the steps above it.
  // Once Escape has set quit, no later key clears it.
  const Step steps[] = {
      {80, 1, 0, 1},   // P down: held
      {80, 0, 0, 0},   // P up: running again
      {81, 1, 0, 0},   // other keys do nothing
      {32, 0, 0, 0},
      {80, 1, 0, 1},
      {27, 1, 1, 1},   // Escape while paused: asks to quit, pause unchanged
      {80, 0, 1, 0},
      {27, 0, 1, 0},
  };
  // This test has no fixture, and the Escape test above leaves quitRequested at 1.
  quitRequested = 0;
  paused = 0;
  for (const Step& step : steps) {
    EXPECT_EQ(onKey(step.key, step.pressed), 0);
    EXPECT_EQ(quitRequested, step.quit) << step.key << " " << step.pressed;
    EXPECT_EQ(paused, step.pause) << step.key << " " << step.pressed;
  }
}
