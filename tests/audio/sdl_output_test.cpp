// The real-time SDL output: the step from its published marks and clock to the heard row, and the
// device itself on SDL's dummy driver (which consumes audio in real time).
#include <SDL.h>

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "assets/embedded.h"
#include "audio/music.h"
#include "audio/sdl/heard_row.h"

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
