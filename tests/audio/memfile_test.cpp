// The memory file callbacks: the 100,000-byte window, its end, seeking and the zero handle.
#include <vector>

#include <gtest/gtest.h>

#include "assets/embedded.h"
#include "audio/music.h"

namespace {

// Seven shares no factor with 256, so 256 neighbouring bytes all differ and a read displaced by
// less than that gives wrong values. Byte 5, for example, is 5 * 7 + 3 = 38.
std::vector<char> windowOfBytes() {
  std::vector<char> bytes(kMemWindowSize);
  for (int i = 0; i < kMemWindowSize; ++i) {
    bytes[static_cast<size_t>(i)] = static_cast<char>(i * 7 + 3);
  }
  return bytes;
}

}  // namespace

TEST(MemFile, ReadsFromTheNamedAddressAndCountsWhatItRead) {
  const std::vector<char> bytes = windowOfBytes();
  const MemHandle h = memOpen(bytes.data());
  ASSERT_NE(h, 0u);
  char buffer[16];
  EXPECT_EQ(memRead(buffer, 16, h), 16);
  EXPECT_EQ(buffer[5], bytes[5]);
  EXPECT_EQ(memTell(h), 16);
  EXPECT_EQ(memRead(buffer, 0, h), 0);
  // A zero or negative size must read nothing and leave the position at 16, so a bad size cannot
  // move the file backwards.
  EXPECT_EQ(memRead(buffer, -4, h), 0);
  EXPECT_EQ(memTell(h), 16);
  memClose(h);
}

TEST(MemFile, ReadPastTheWindowReturnsTheSmallerCount) {
  const std::vector<char> bytes = windowOfBytes();
  const MemHandle h = memOpen(bytes.data());
  std::vector<char> buffer(64, 'x');
  // Ten bytes remain from here, so the request for 64 is cut to 10 and the window's last byte
  // lands in buffer[9].
  memSeek(h, kMemWindowSize - 10, 0);
  EXPECT_EQ(memRead(buffer.data(), 64, h), 10);
  EXPECT_EQ(buffer[9], bytes[kMemWindowSize - 1]);
  EXPECT_EQ(buffer[10], 'x');  // nothing written past the count
  EXPECT_EQ(memTell(h), kMemWindowSize);
  EXPECT_EQ(memRead(buffer.data(), 64, h), 0);
  memClose(h);
}

TEST(MemFile, SeekOriginsAndTheWindowsEnd) {
  const std::vector<char> bytes = windowOfBytes();
  const MemHandle h = memOpen(bytes.data());
  struct Case {
    int position;
    signed char mode;
    int expected;
  };
  // Each case starts where the previous one left off.
  const Case cases[] = {
      {100, 0, 100},
      {50, 1, 150},
      {-20, 1, 130},
      {0, 2, kMemWindowSize},               // the end of the window, not of any module
      {-1000, 2, kMemWindowSize - 1000},
      {10, 2, kMemWindowSize - 1000},       // past the end: the position stays
      {-1, 0, kMemWindowSize - 1000},       // before the start: likewise
      {-kMemWindowSize, 2, 0},
  };
  for (const Case& c : cases) {
    // The return value is the handle even when the seek is refused, so only memTell shows whether
    // the position moved. Mode 0 counts from the start, 1 from the current position and 2 from the
    // end: -20 in mode 1 takes 150 to 130.
    EXPECT_EQ(memSeek(h, c.position, c.mode), h) << c.position << " from " << int(c.mode);
    EXPECT_EQ(memTell(h), c.expected) << c.position << " from " << int(c.mode);
  }
  memClose(h);
}

TEST(MemFile, ZeroHandleAndNullNameAreHarmless) {
  // Zero is also what a failed open returns, so a caller may close it without checking.
  memClose(0);
  EXPECT_EQ(memOpen(nullptr), 0u);
}

TEST(MemFile, TheEmbeddedModuleReadsAsZerosPastItsEnd) {
  const char* name = reinterpret_cast<const char*>(moduleData);
  const MemHandle h = memOpen(name);
  // The 0xee fill proves that the zeros checked below were written by the read and were not there
  // beforehand.
  std::vector<unsigned char> window(kMemWindowSize, 0xee);
  ASSERT_EQ(memRead(window.data(), kMemWindowSize, h), kMemWindowSize);
  for (unsigned long i = 0; i < moduleDataSize; i += 997) {
    ASSERT_EQ(window[i], moduleData[i]) << i;
  }
  // Steps of 997 can miss the final byte, so it is compared separately.
  EXPECT_EQ(window[moduleDataSize - 1], moduleData[moduleDataSize - 1]);
  for (size_t i = moduleDataSize; i < window.size(); ++i) {
    ASSERT_EQ(window[i], 0) << i;
  }
  memClose(h);
}
