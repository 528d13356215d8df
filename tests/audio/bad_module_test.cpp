// Corrupted and truncated modules: the load either fails or gives a song that plays without fault.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "assets/embedded.h"
#include "audio/music.h"
#include "audio/offline.h"

namespace {

uint32_t nextRandom(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

struct Damage {
  int64_t frames = 0;
  int peak = 0;
};

void listen(const int16_t* interleaved, int frames, void* user) {
  Damage* d = static_cast<Damage*>(user);
  d->frames += frames;
  for (int i = 0; i < 2 * frames; ++i) {
    d->peak = interleaved[i] > d->peak ? interleaved[i] : d->peak;
  }
}

}  // namespace

TEST(BadModule, CorruptedAndTruncatedCopiesNeverBreakThePlayer) {
  FSOUND_File_SetCallbacks(memOpen, memClose, memRead, memSeek, memTell);
  ASSERT_TRUE(FSOUND_Init(44100, 32, 0));
  // The memory callbacks read the whole window: each copy sits in a zeroed window of its own.
  std::vector<char> window(kMemWindowSize);
  uint32_t state = 0x5eed1234u;
  int loaded = 0;
  constexpr int kCopies = 160;
  for (int copy = 0; copy < kCopies; ++copy) {
    std::fill(window.begin(), window.end(), 0);
    const size_t size = moduleDataSize;
    std::copy(moduleData, moduleData + size, window.begin());
    const int kind = copy % 4;
    if (kind == 0) {  // cut short anywhere
      const size_t cut = nextRandom(state) % size;
      std::fill(window.begin() + static_cast<long>(cut), window.end(), 0);
    } else if (kind == 1) {  // a few bytes changed, most of them in the headers
      const int changes = 1 + static_cast<int>(nextRandom(state) % 12);
      for (int i = 0; i < changes; ++i) {
        const size_t at = nextRandom(state) % (i % 2 ? size : 2048);
        window[at] = static_cast<char>(nextRandom(state));
      }
    } else if (kind == 2) {  // a run of garbage
      const size_t at = nextRandom(state) % size;
      const size_t length = 1 + nextRandom(state) % 512;
      for (size_t i = at; i < at + length && i < window.size(); ++i) {
        window[i] = static_cast<char>(nextRandom(state));
      }
    } else {  // extreme values in the header's counts and sizes
      const size_t at = 60 + nextRandom(state) % 30;
      window[at] = static_cast<char>(0xff);
      window[at + 1] = static_cast<char>(nextRandom(state) & 1 ? 0xff : 0x7f);
    }
    Song* song = FMUSIC_LoadSong(window.data());
    if (song == nullptr) {
      continue;
    }
    ++loaded;
    Damage damage;
    offlineAudioSetSink(listen, &damage);
    ASSERT_TRUE(FMUSIC_PlaySong(song));
    offlineAudioAdvanceTo(44100);
    const int row = FMUSIC_GetRow(song);
    EXPECT_GE(row, 0) << "copy " << copy;
    EXPECT_LT(row, 256) << "copy " << copy;
    EXPECT_EQ(damage.frames, 44100) << "copy " << copy;
    FMUSIC_StopSong(song);
    FMUSIC_FreeSong(song);
    offlineAudioSetSink(nullptr, nullptr);
  }
  FSOUND_Close();
  // Damage to sample data or late patterns still loads; a broken signature does not.
  EXPECT_GT(loaded, kCopies / 4);
  EXPECT_LT(loaded, kCopies);
}
