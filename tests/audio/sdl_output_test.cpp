// The real-time SDL output, on SDL's dummy driver (which consumes audio in real time).
#include <SDL.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "assets/embedded.h"
#include "audio/music.h"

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
