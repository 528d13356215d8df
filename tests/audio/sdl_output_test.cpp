// The real-time SDL output: the step from its published marks and clock to the heard row, and the
// device itself on SDL's dummy driver (which consumes audio in real time) and on its disk driver
// (which records what the device plays).
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/embedded.h"
#include "audio/music.h"
#include "audio/sdl/heard_row.h"
#include "audio/stop_ramp.h"
#include "tests/audio/sound_support.h"

namespace {

uint64_t mark(uint32_t frame, int row) { return uint64_t{frame} << 32 | uint32_t(row); }

struct HeardCase {
  const char* what;
  std::vector<uint64_t> marks;
  HeardClock clock;
  uint32_t now;  // microseconds
  int row;
};

}  // namespace

// 1024 frames of latency at 44100 Hz, 23,219 microseconds; rows start at frames 0, 5292, 6100.
TEST(HeardRow, FollowsTheFrameHeardNotTheFrameRendered) {
  const std::vector<uint64_t> rows = {mark(0, 0), mark(5292, 1), mark(6100, 2)};
  const HeardCase cases[] = {
      {"rendering is in row 1, the ear still in row 0", rows, {6000, 1000}, 1000, 0},
      {"the heard frame lands on a row's first frame", rows, {6316, 1000}, 1000, 1},
      {"one frame before it", rows, {6315, 1000}, 1000, 0},
      {"the time since the callback moves it on: 10 ms is 441 frames", rows, {5900, 1000}, 11000, 1},
      {"a late reader is held at what was rendered", rows, {6000, 1000}, 1001000, 1},
      {"... which reaches the next row only if it was rendered", rows, {7124, 1000}, 1001000, 2},
      {"the microsecond counter wraps: 512 us is 22 frames", rows,
       {6294, 0xFFFFFF00u}, 0x100, 1},
      {"the song has just started: nothing heard yet", {mark(0, 0)}, {512, 50}, 50, 0},
      {"no marks at all", {kNoRowMark, kNoRowMark}, {90000, 0}, 0, 0},
      {"empty slots are skipped", {kNoRowMark, mark(100, 3), kNoRowMark}, {2000, 0}, 0, 3},
      {"frames wrap: a mark before 2^32 and one after", {mark(0xFFFFF000u, 7), mark(0x100, 8)},
       {0x300, 0}, 0, 7},
      {"... and the heard frame past the wrap", {mark(0xFFFFF000u, 7), mark(0x100, 8)},
       {0x600, 0}, 0, 8},
      {"the ring ran out: every mark is younger, the oldest is nearest",
       {mark(9000, 42), mark(8000, 40), mark(8500, 41)}, {8024, 0}, 0, 40},
  };
  for (const HeardCase& c : cases) {
    EXPECT_EQ(heardRow(c.marks.data(), int(c.marks.size()), c.clock, c.now, 1024, 44100), c.row)
        << c.what;
  }
}

TEST(SdlOutput, InitFailsWithoutAnAudioDevice) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_FALSE(FSOUND_Init(44100, 32, 0));
  FSOUND_Close();  // nothing to close: harmless
}

TEST(SdlOutput, PlaysAndReportsTheRowBeingHeard) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  FSOUND_File_SetCallbacks(memOpen, memClose, memRead, memSeek, memTell);
  ASSERT_TRUE(FSOUND_Init(44100, 32, 0));
  Song* song = FMUSIC_LoadSong(reinterpret_cast<const char*>(moduleData));
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(FMUSIC_GetRow(song), 0);
  ASSERT_TRUE(FMUSIC_PlaySong(song));
  const Uint64 start = SDL_GetPerformanceCounter();
  int previous = 0;
  int changes = 0;
  double seconds = 0.0;
  while (seconds < 1.2) {
    SDL_Delay(5);
    seconds = static_cast<double>(SDL_GetPerformanceCounter() - start) / SDL_GetPerformanceFrequency();
    const int row = FMUSIC_GetRow(song);
    // Rows never run ahead of the clock (0.1785 s each), nor fall behind by more than the latency.
    EXPECT_LE(row, static_cast<int>(seconds / 0.178503) + 1) << seconds;
    EXPECT_GE(row, previous);
    changes += row != previous;
    previous = row;
  }
  EXPECT_GE(previous, 4);  // 1.2 s minus the buffered latency
  EXPECT_GE(changes, 4);
  EXPECT_TRUE(FMUSIC_StopSong(song));
  EXPECT_TRUE(FMUSIC_StopSong(song));
  const int stopped = FMUSIC_GetRow(song);
  SDL_Delay(100);
  EXPECT_LE(FMUSIC_GetRow(song), stopped + 1);
  EXPECT_TRUE(FMUSIC_FreeSong(song));
  FSOUND_Close();
}

// SDL's disk driver writes what the device plays to a file, faster than real time: a stop's fade
// must be in it, the music under a falling gain that ends in silence, whether the song is stopped
// and freed before the output closes or is still playing when it closes.
TEST(SdlOutput, ASongSoundingWhenStoppedOrClosedFadesOutOnTheDevice) {
  // One file per process: the same test may run in another build at the same time.
  const std::string path = testing::TempDir() + "velmora-sdl-disk-output-" + std::to_string(getpid()) + ".raw";
  for (bool stopFirst : {true, false}) {
    SCOPED_TRACE(stopFirst ? "stopped and freed, then closed" : "closed while playing");
    std::remove(path.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "2", 1);  // ms a 1,024-frame buffer: about eleven times real time
    FSOUND_File_SetCallbacks(memOpen, memClose, memRead, memSeek, memTell);
    ASSERT_TRUE(FSOUND_Init(44100, 32, 0));
    Song* song = FMUSIC_LoadSong(reinterpret_cast<const char*>(moduleData));
    ASSERT_NE(song, nullptr);
    ASSERT_TRUE(FMUSIC_PlaySong(song));
    SDL_Delay(2000);  // some 20 s into the music, less on a busy machine
    if (stopFirst) {
      EXPECT_TRUE(FMUSIC_StopSong(song));
      EXPECT_TRUE(FMUSIC_FreeSong(song));
    }
    FSOUND_Close();  // waits until the fade has been handed to the device
    if (!stopFirst) {
      EXPECT_TRUE(FMUSIC_FreeSong(song));
    }
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");

    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good());
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    const size_t frames = samples.size() / 2;
    ASSERT_GT(frames, size_t{3 * 44100}) << "the device played too little to be past the silent start";
    size_t last = frames;  // one past the last frame with sound
    while (last > 0 && samples[2 * (last - 1)] == 0 && samples[2 * (last - 1) + 1] == 0) --last;
    ASSERT_GT(last, size_t{kStopRampFrames + 1000});
    ASSERT_LT(last, frames) << "no silence after the stop reached the device";
    // Where the stop falls depends on the clock, so a drum may start inside the fade: the check is
    // the fade's envelope rather than its steps. A few last frames may round to zero, so the window
    // is allowed to sit up to 16 frames early.
    const size_t fadeStart = last - kStopRampFrames;
    EXPECT_GT(largestStep(samples, fadeStart - 441, fadeStart), 100) << "the song should sound before the stop";
    for (size_t i = fadeStart; i < last; ++i) {
      const double t = static_cast<double>(i - fadeStart + 1) / kStopRampFrames - 16.0 / kStopRampFrames;
      const double gain = t <= 0.0 ? 1.0 : 1.0 - t * t * (3.0 - 2.0 * t);
      for (size_t c = 0; c < 2; ++c) {
        ASSERT_LE(std::abs(samples[2 * i + c]), gain * 32768 + 1) << "frame " << i - fadeStart << " of the fade";
      }
    }
  }
  std::remove(path.c_str());
}
