// The frame loop kept on the sound that is heard, over a scripted output whose heard position and
// timer readings part as they do when a process, a page or a device stalls; and the held picture.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "app/frame_loop.h"
#include "audio/music.h"
#include "audio/output.h"
#include "audio/song.h"
#include "platform/headless/headless.h"
#include "platform/xp.h"
#include "shared/globals.h"

namespace {

// The scripted output: it hears song time heardAt(frame) while its song plays, for the frame whose
// timer the loop read last, and counts its pumps.
std::function<double(int64_t)> heardAt;
std::function<double(int64_t)> timerAt;
int64_t frameRead = 0;
const Song* playing = nullptr;
int pumps = 0;
std::function<void()> onPump;

}  // namespace

bool audioOutputOpen(int) { return true; }
void audioOutputClose() { playing = nullptr; }
void audioOutputPlay(Song* played) { playing = played; }
void audioOutputStop(Song* stopped) {
  if (playing == stopped) playing = nullptr;
}
void audioOutputForget(Song* forgotten) { audioOutputStop(forgotten); }
int audioOutputRow(const Song*) { return 0; }
void audioOutputPump(double) {
  ++pumps;
  if (onPump) onPump();
}
double audioOutputHeardSeconds(const Song* asked) {
  return asked == playing ? heardAt(frameRead) : -1.0;
}

namespace {

constexpr double kFrame = 1.0 / 60.0;

struct Drawn {
  int64_t frame;
  float time;
  int32_t row;
};
std::vector<Drawn> drawn;

void recordScene(Image*, float time, float, float, float, int32_t variant) {
  drawn.push_back({frameRead, time, variant});
}

// Twenty rows of half a second, the variant naming the row.
Timeline halfSecondRows() {
  Timeline table{};
  table.count = kTimelineRows;
  for (int i = 0; i < kTimelineRows; ++i) table.rows[i] = {recordScene, i, 0.0f, 0.0f, 0.5f * float(i + 1)};
  prepareTimeline(&table);
  return table;
}

struct MusicClockTest : testing::Test {
  void SetUp() override {
    drawn.clear();
    pumps = 0;
    onPump = nullptr;
    resetFrameLoop();
    ASSERT_TRUE(FSOUND_Init(kMixRate, 32, 0));
    song = &theSong;
    ASSERT_TRUE(FMUSIC_PlaySong(song));
    ASSERT_TRUE(screen.open(kScreenWidth, kScreenHeight));
    ASSERT_EQ(xp_timer_init(), 0);
    ASSERT_EQ(xp_keyboard_init(onKey), 0);
    headlessSetFrameClock(
        [](int64_t frame, void*) {
          frameRead = frame;
          return timerAt(frame);
        },
        nullptr);
  }
  void TearDown() override {
    headlessSetPresentHook(nullptr, nullptr);
    headlessSetFrameRate(60);
    screen.close();
    FSOUND_Close();
    song = nullptr;
  }
  Song theSong;
};

// The wall clock's time of frame k: one frame a sixtieth of a second, and after frame 120 (2 s) a
// gap with no frames at all, as when the process was stopped or the page kept from its turn.
double wallOf(int64_t frame, double gap) { return double(frame) * kFrame + (frame >= 120 ? gap : 0.0); }

}  // namespace

TEST_F(MusicClockTest, SongTimeFollowsTheHeardSoundAfterEveryKindOfStall) {
  struct Case {
    const char* what;
    double gap;                      // seconds with no frames after frame 120
    std::function<double(double)> timer, heard;  // of the wall clock's time
    double settled;                  // wall time from which timer and sound run together again
  };
  const Case cases[] = {
      {"the sound stalls for 3 s while the timer runs on", 0.0, [](double w) { return w; },
       [](double w) { return w < 2.0 ? w : w < 5.0 ? 2.0 : w - 3.0; }, 5.0},
      {"the process is stopped for 3 s: the timer jumps, the sound goes on where it stopped", 3.0,
       [](double w) { return w; }, [](double w) { return w < 2.0 ? w : w - 3.0; }, 5.0},
      {"the page is kept from its turn for 600 ms: the queue runs dry, the sound resumes after a gap",
       0.6, [](double w) { return w; },
       [](double w) { return w < 2.15 ? w : w < 2.63 ? 2.15 : w - 0.48; }, 2.63},
      {"the timer stands still for 3 s while the sound flows", 0.0,
       [](double w) { return w < 2.0 ? w : w < 5.0 ? 2.0 : w - 3.0; }, [](double w) { return w; }, 2.0},
      {"the timer falls 3 s behind the flowing sound in one late frame", 3.0,
       [](double w) { return w < 2.0 ? w : w - 3.0; }, [](double w) { return w; }, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    timerAt = [&](int64_t k) { return c.timer(wallOf(k, c.gap)); };
    heardAt = [&](int64_t k) { return c.heard(wallOf(k, c.gap)); };
    Timeline table = halfSecondRows();
    runFrameLoop(&table);
    ASSERT_GT(drawn.size(), 200u);

    float steady = 0.0f;  // the song time of the Parts' arithmetic, the timer's deltas summed
    int32_t rowsSeen = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
      const Drawn& d = drawn[i];
      const double wall = wallOf(d.frame, c.gap);
      const double heard = heardAt(d.frame);
      SCOPED_TRACE(testing::Message() << "frame " << d.frame << " at " << wall << " s, song time "
                                      << d.time << ", heard " << heard);
      if (wall < 2.0) {
        steady += float(timerAt(d.frame) - double(steady));
        ASSERT_EQ(d.time, steady) << "in steady play the timer alone is the clock";
      }
      if (i > 0) {
        ASSERT_GE(d.time, drawn[i - 1].time) << "song time ran backwards";
      }
      if (wall >= c.settled + kFrame) {
        ASSERT_LE(std::fabs(d.time - heard), kFrame + 1e-4) << "the picture left the sound";
      } else {
        ASSERT_LE(std::fabs(d.time - heard), 0.02 + kFrame + 1e-4) << "the picture left the sound";
      }
      // A late frame moves one row only: every row is drawn, in order.
      ASSERT_TRUE(d.row == rowsSeen || d.row == rowsSeen + 1) << "row " << d.row << " after " << rowsSeen;
      rowsSeen = d.row;
    }
    EXPECT_EQ(currentRow, kTimelineRows);
    TearDown();
  }
}

TEST_F(MusicClockTest, ASongThatStopsSoundingLeavesTheTimerAsTheClock) {
  // The finale stops the song a second before the end; its last frames run on the timer, from
  // where the sound put it (here half a second ahead of the timer's zero).
  timerAt = [](int64_t k) { return double(k) * kFrame; };
  heardAt = [](int64_t k) { return double(k) * kFrame + 0.5; };
  headlessSetPresentHook(
      [](const HeadlessFrame& frame, void*) {
        if (frame.index == 300) FMUSIC_StopSong(song);
        return true;
      },
      nullptr);
  Timeline table = halfSecondRows();
  runFrameLoop(&table);
  ASSERT_GT(drawn.size(), 400u);
  EXPECT_FLOAT_EQ(drawn[100].time, 100 * kFrame + 0.5);
  EXPECT_FLOAT_EQ(drawn[310].time, 310 * kFrame + 0.5);
}

TEST_F(MusicClockTest, EscapeEndsAHeldPictureAtOnceAndTheSoundIsPumpedWhileHeld) {
  timerAt = [](int64_t k) { return double(k) * kFrame; };
  heardAt = [](int64_t k) { return double(k) * kFrame; };
  headlessSetPresentHook(
      [](const HeadlessFrame& frame, void*) {
        if (frame.index == 3) onKey(80, 1);
        return true;
      },
      nullptr);
  int pumpsWhenHeld = -1;
  onPump = [&] {
    if (paused && pumpsWhenHeld < 0) pumpsWhenHeld = pumps;
    if (paused && pumps == pumpsWhenHeld + 10) onKey(27, 1);
  };
  Timeline table = halfSecondRows();
  runFrameLoop(&table);
  EXPECT_EQ(drawn.size(), 4u) << "a frame was drawn after Escape, or the hold did not end";
  EXPECT_EQ(quitRequested, 1);
  EXPECT_GE(pumpsWhenHeld, 4) << "every frame pumps the sound";
}
