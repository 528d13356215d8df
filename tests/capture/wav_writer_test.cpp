// WAV output: the exact header and samples, chunked writes, and nothing left after a failure.
#include "capture/wav_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "test_support.h"

namespace {

// WAV files are written from known samples and then read as raw bytes, with the little-endian
// helpers picking the header fields apart. The writer goes through open, any number of writes,
// finish and publish, and the directory is listed along the way to see which names exist. Aborts
// and refused paths are checked by what remains on disk.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened to unsigned before the shift, because 128 or more shifted by 24 would
  // not fit a signed int. The bytes 0x44 0xAC 0 0 read as 44100.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

TEST(WavWriter, WritesAStereoSixteenBitFileOfExactlyTheSamplesGiven) {
  ScratchDir dir;
  std::string path = dir.file("sound.wav");
  // 735 frames a chunk, as at 60 fps, then an odd tail, with extremes in the samples.
  std::vector<int16_t> samples(2 * (3 * 735 + 11));
  for (size_t i = 0; i < samples.size(); ++i) {
    // Index 0 gives the minimum, 11 the maximum, and 77 the minimum again because 7 is tested
    // first. The rest are scattered but repeatable bits of a product.
    samples[i] = static_cast<int16_t>(i % 7 == 0 ? -32768 : i % 11 == 0 ? 32767 : (i * 2654435761u) >> 16);
  }
  char error[256] = {};
  WavWriter writer;
  ASSERT_TRUE(wavOpen(&writer, path.c_str(), error, sizeof error)) << error;
  // Under a temporary name of its own until published, even once finished.
  std::vector<std::string> names = listDir(dir.path);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(isTemporaryName(names[0], "sound.wav")) << names[0];
  // Offsets count single values, two for a sample pair, while the length passed counts pairs. With
  // the tail of 11 this makes 2216 pairs.
  for (int chunk = 0; chunk < 3; ++chunk) wavWrite(&writer, samples.data() + chunk * 2 * 735, 735);
  wavWrite(&writer, samples.data() + 3 * 2 * 735, 11);
  ASSERT_TRUE(wavFinish(&writer, error, sizeof error)) << error;
  // Finishing must not rename the file; the final name appears only with the publish.
  EXPECT_EQ(listDir(dir.path), names);
  ASSERT_TRUE(wavPublish(&writer, error, sizeof error)) << error;
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"sound.wav"});

  std::vector<uint8_t> b = readBytes(path);
  // 4432 samples of two bytes make 8864 bytes of data, and a file of 8908 bytes with the header.
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  ASSERT_EQ(b.size(), 44 + dataBytes);
  EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
  // The RIFF size leaves out its own tag and length field, so it is 44 - 8 = 36 plus the data.
  EXPECT_EQ(le32(b, 4), 36 + dataBytes);
  EXPECT_EQ(std::memcmp(b.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(le32(b, 16), 16u);
  EXPECT_EQ(le16(b, 20), 1);  // PCM
  EXPECT_EQ(le16(b, 22), 2);
  EXPECT_EQ(le32(b, 24), 44100u);
  // Bytes per second: 44100 sample pairs of 4 bytes each.
  EXPECT_EQ(le32(b, 28), 44100u * 4);
  EXPECT_EQ(le16(b, 32), 4);
  EXPECT_EQ(le16(b, 34), 16);
  EXPECT_EQ(std::memcmp(b.data() + 36, "data", 4), 0);
  EXPECT_EQ(le32(b, 40), dataBytes);
  for (size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(static_cast<int16_t>(le16(b, 44 + 2 * i)), samples[i]) << i;
  }
}

// Aborted while writing or after finishing: the older file stays as it was, nothing else is left.
TEST(WavWriter, AnAbortedFileLeavesTheOlderOneAsItWas) {
  for (bool finished : {false, true}) {
    ScratchDir dir;
    std::string path = dir.file("sound.wav");
    { std::ofstream(path) << "older"; }
    char error[256] = {};
    WavWriter writer;
    ASSERT_TRUE(wavOpen(&writer, path.c_str(), error, sizeof error)) << error;
    int16_t silence[2 * 64] = {};
    wavWrite(&writer, silence, 64);
    if (finished) {
      ASSERT_TRUE(wavFinish(&writer, error, sizeof error)) << error;
    }
    // The abort has to work from both states, with the file still being written or already
    // finished but not published.
    wavAbort(&writer);
    EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"sound.wav"});
    EXPECT_TRUE(readBytes(path) == (std::vector<uint8_t>{'o', 'l', 'd', 'e', 'r'}));
  }
}

TEST(WavWriter, RefusesPathsItCannotWrite) {
  ScratchDir dir;
  char error[256] = {};
  WavWriter writer;
  // The scratch directory itself serves as the target, so the path exists but cannot be a file.
  EXPECT_FALSE(wavOpen(&writer, dir.path.string().c_str(), error, sizeof error));
  EXPECT_NE(std::string(error).find("Is a directory"), std::string::npos) << error;
  EXPECT_FALSE(wavOpen(&writer, dir.file("missing/sound.wav").c_str(), error, sizeof error));
  EXPECT_NE(std::string(error).find("cannot write sound to"), std::string::npos) << error;
  EXPECT_NE(std::string(error).find("No such file or directory"), std::string::npos) << error;
  // Listing after both attempts shows that neither left a temporary file or made the missing
  // folder.
  EXPECT_TRUE(listDir(dir.path).empty());
}

}  // namespace
