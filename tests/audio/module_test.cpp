// The embedded module: its header, that it is the generator's output, and that it loads through the
// installed callbacks alone.
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "assets/embedded.h"
#include "audio/music.h"
#include "tools/module/compose.h"

namespace {

unsigned u16(unsigned long offset) { return moduleData[offset] | moduleData[offset + 1] << 8; }
unsigned long u32(unsigned long offset) { return u16(offset) | static_cast<unsigned long>(u16(offset + 2)) << 16; }

}  // namespace

TEST(Module, HeaderIsTheOneTheTimelineIsLaidOutAgainst) {
  ASSERT_GT(moduleDataSize, 336u);
  EXPECT_LT(moduleDataSize, static_cast<unsigned long>(kMemWindowSize));
  EXPECT_EQ(std::memcmp(moduleData, "Extended Module: ", 17), 0);
  EXPECT_EQ(std::memcmp(moduleData + 17, "                    ", 20), 0);
  EXPECT_EQ(moduleData[37], 0x1a);
  EXPECT_EQ(u16(58), 0x0104u);
  EXPECT_EQ(u32(60), 276u);
  EXPECT_EQ(u16(64), 23u);  // song length
  EXPECT_EQ(u16(66), 4u);   // restart position
  EXPECT_EQ(u16(68), 22u);  // channels
  EXPECT_EQ(u16(70), 17u);  // patterns
  EXPECT_EQ(u16(72), 13u);  // instruments
  EXPECT_EQ(u16(74), 1u);   // linear frequency table
  EXPECT_EQ(u16(76), 6u);   // ticks a row
  EXPECT_EQ(u16(78), 84u);  // BPM
  const unsigned char orders[23] = {0, 1, 3, 4, 2, 2, 2, 8, 5, 5, 6, 7, 7, 6, 9, 9, 10, 11, 13, 12, 12, 12, 12};
  EXPECT_EQ(std::memcmp(moduleData + 80, orders, sizeof orders), 0);
  // Every pattern has 64 rows.
  unsigned long offset = 60 + 276;
  for (int p = 0; p < 17; ++p) {
    EXPECT_EQ(u16(offset + 5), 64u) << "pattern " << p;
    offset += u32(offset) + u16(offset + 7);
  }
}

TEST(Module, TheCommittedModuleIsWhatTheGeneratorWrites) {
  const std::vector<uint8_t> generated = soundtrackBytes();
  std::ifstream file(VELMORA_SOURCE_DIR "/assets/module.xm", std::ios::binary);
  ASSERT_TRUE(file.good());
  const std::vector<uint8_t> committed{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  EXPECT_TRUE(generated == committed) << "run velmora-make-module assets/module.xm";
  ASSERT_EQ(generated.size(), moduleDataSize);
  EXPECT_EQ(std::memcmp(generated.data(), moduleData, moduleDataSize), 0);
}

namespace {

// Callbacks that note every byte the player reads, then do what the memory callbacks do.
std::vector<bool> bytesRead;
int opens = 0;
int closes = 0;

MemHandle countingOpen(const char* name) {
  ++opens;
  return memOpen(name);
}
void countingClose(MemHandle handle) {
  ++closes;
  memClose(handle);
}
int countingRead(void* buffer, int size, MemHandle handle) {
  const int from = memTell(handle);
  const int count = memRead(buffer, size, handle);
  for (int i = from; i < from + count; ++i) {
    bytesRead[static_cast<size_t>(i)] = true;
  }
  return count;
}

}  // namespace

TEST(Module, EveryByteOfTheModuleIsReadThroughTheCallbacks) {
  bytesRead.assign(kMemWindowSize, false);
  opens = closes = 0;
  FSOUND_File_SetCallbacks(countingOpen, countingClose, countingRead, memSeek, memTell);
  Song* song = FMUSIC_LoadSong(reinterpret_cast<const char*>(moduleData));
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(closes, 1);
  // The player may skip what carries nothing: the order table past the song's length and each
  // pattern's packing-type byte. Everything else, up to the last sample byte, is read.
  std::vector<bool> unused(moduleDataSize, false);
  for (unsigned long i = 80 + 23; i < 80 + 256; ++i) {
    unused[i] = true;
  }
  unsigned long offset = 60 + 276;
  for (int p = 0; p < 17; ++p) {
    unused[offset + 4] = true;
    offset += u32(offset) + u16(offset + 7);
  }
  unsigned long unread = 0;
  for (unsigned long i = 0; i < moduleDataSize; ++i) {
    unread += bytesRead[i] || unused[i] ? 0 : 1;
  }
  EXPECT_EQ(unread, 0u);
  EXPECT_TRUE(bytesRead[moduleDataSize - 1]);
  FMUSIC_FreeSong(song);
}

TEST(Module, LoadingNeedsTheCallbacks) {
  FSOUND_File_SetCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(FMUSIC_LoadSong(reinterpret_cast<const char*>(moduleData)), nullptr);
  FSOUND_File_SetCallbacks(memOpen, memClose, memRead, memSeek, memTell);
  EXPECT_EQ(FMUSIC_LoadSong(nullptr), nullptr);  // the stream does not open
  const std::vector<char> notAModule(kMemWindowSize, 'z');
  EXPECT_EQ(FMUSIC_LoadSong(notAModule.data()), nullptr);
}
