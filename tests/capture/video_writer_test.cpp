// Video output: .mkv gives back every pixel and sample exactly; .mp4 holds H.264 and AAC of the
// right size, length and picture; bad paths fail at open and leave nothing.
#include "capture/video_writer.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>
#include <cstring>

#include "decode_support.h"
#include "test_support.h"

namespace {

// Synthetic pictures and sound are written through the video writer and decoded again with
// decodeFile for comparison. writeVideo runs the whole sequence the writer needs: open, a picture
// and its sound in turn, finish, then publish. Lossless output is held to exact equality, while
// lossy output is judged by its mean error on smooth pictures. Further tests check colour tags,
// refused paths and byte-identical repeats.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A tone that changes every chunk, in 735-frame chunks as at 60 fps.
std::vector<int16_t> syntheticSound(int chunks) {
  // A chunk holds 735 sample pairs, as 44100 / 60 = 735, and the factor 2 is for left and right.
  // Five chunks make 7350 values.
  std::vector<int16_t> s(static_cast<size_t>(chunks) * 735 * 2);
  for (size_t i = 0; i < s.size() / 2; ++i) {
    double t = static_cast<double>(i) / 44100.0;
    s[2 * i] = static_cast<int16_t>(12000.0 * std::sin(2.0 * M_PI * 440.0 * t));
    // The integer division steps the right channel's pitch by 30 Hz a chunk: 220, 250, 280 and so
    // on. Chunks out of order or swapped channels would thus change the samples.
    s[2 * i + 1] = static_cast<int16_t>(9000.0 * std::sin(2.0 * M_PI * (220.0 + (i / 735) * 30.0) * t));
  }
  return s;
}

// Gradients with a bright square that moves 40 pixels a frame: what a lossy codec is made for.
std::vector<uint32_t> smoothScreen(int frame) {
  std::vector<uint32_t> screen(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The square is 96 pixels wide and starts at 40 * frame. In frame 11, the last one used
      // here, it covers columns 440 to 535 and is still wholly inside the picture.
      bool square = x >= 40 * frame && x < 40 * frame + 96 && y >= 160 && y < 256;
      // The scaling keeps the gradients within a byte: 639 * 2 / 5 is 255 and 479 / 2 is 239.
      uint32_t r = square ? 250 : static_cast<uint32_t>(x * 2 / 5);
      uint32_t g = square ? 240 : static_cast<uint32_t>(y / 2);
      uint32_t b = square ? 40 : 128;
      screen[static_cast<size_t>(y) * kWidth + x] = (r << 16) | (g << 8) | b;
    }
  }
  return screen;
}

// The function returns void because the ASSERT macros leave by a plain return. The sound must hold
// at least frames * 735 sample pairs, since the loop reads that far without checking.
void writeVideo(const std::string& path, VideoKind kind, int frames, int scale,
                const std::vector<int16_t>& sound, bool smooth = false) {
  char error[256] = {};
  VideoWriter writer;
  ASSERT_TRUE(videoOpen(&writer, path.c_str(), kind, 60, kWidth, kHeight, scale, error, sizeof error))
      << error;
  for (int k = 0; k < frames; ++k) {
    std::vector<uint32_t> screen = smooth ? smoothScreen(k) : syntheticScreen(k);
    videoWriteFrame(&writer, screen.data(), kWidth * 4);
    // The offset counts single values, so chunk 2 starts at 2 * 735 * 2 = 2940. Sound follows its
    // own picture, keeping the two streams level.
    videoWriteAudio(&writer, sound.data() + static_cast<size_t>(k) * 735 * 2, 735);
  }
  // The write calls are not checked one by one in the loop; any failure is asked for once here,
  // before the file is finished.
  EXPECT_FALSE(videoFailed(&writer, error, sizeof error)) << error;
  ASSERT_TRUE(videoFinish(&writer, error, sizeof error)) << error;
  ASSERT_TRUE(videoPublish(&writer, error, sizeof error)) << error;
}

TEST(VideoWriter, MkvGivesBackEveryPixelAndSampleExactly) {
  ScratchDir dir;
  const int frames = 5;
  std::vector<int16_t> sound = syntheticSound(frames);
  std::string path = dir.file("out.mkv");
  writeVideo(path, VideoKind::Mkv, frames, 1, sound);
  // A leftover temporary file beside the result would make this list longer.
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"out.mkv"});
  DecodedFile d = decodeFile(path);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.videoCodec, AV_CODEC_ID_FFV1);
  EXPECT_EQ(d.audioCodec, AV_CODEC_ID_FLAC);
  EXPECT_EQ(d.width, kWidth);
  EXPECT_EQ(d.height, kHeight);
  // av_cmp_q compares the values of the fractions, so an unreduced 120/2 would pass as well.
  EXPECT_EQ(av_cmp_q(d.frameRate, AVRational{60, 1}), 0);
  ASSERT_EQ(d.frames.size(), static_cast<size_t>(frames));
  // Comparing inside EXPECT_TRUE reports only the frame number on failure, where EXPECT_EQ would
  // try to print the vectors.
  for (int k = 0; k < frames; ++k) EXPECT_TRUE(d.frames[k] == syntheticScreen(k)) << "frame " << k;
  EXPECT_TRUE(d.samples == sound);
}

TEST(VideoWriter, MkvScaleRepeatsEachPixel) {
  ScratchDir dir;
  std::string path = dir.file("big.mkv");
  writeVideo(path, VideoKind::Mkv, 1, 2, syntheticSound(1));
  DecodedFile d = decodeFile(path);
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.width, 2 * kWidth);
  ASSERT_EQ(d.height, 2 * kHeight);
  ASSERT_EQ(d.frames.size(), 1u);
  std::vector<uint32_t> screen = syntheticScreen(0);
  // Halving both coordinates finds the source pixel: columns 6 and 7 of the large picture both
  // come from column 3.
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x)
      ASSERT_EQ(d.frames[0][static_cast<size_t>(y) * d.width + x], screen[(y / 2) * kWidth + x / 2]);
}

// Mean absolute difference per channel between two screens.
double meanError(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  double sum = 0.0;
  // The channels become signed before the subtraction, as an unsigned difference would wrap. The
  // loop runs over a, so b must be at least as long.
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift : {0, 8, 16}) sum += std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255));
  return sum / (3.0 * a.size());
}

TEST(VideoWriter, Mp4HoldsH264AndAacOfTheRightLengthAndPicture) {
  ScratchDir dir;
  const int frames = 12;
  std::vector<int16_t> sound = syntheticSound(frames);
  std::string path = dir.file("out.mp4");
  // Smooth pictures are used because the error limits below are set for content that a lossy codec
  // keeps well.
  writeVideo(path, VideoKind::Mp4, frames, 1, sound, true);
  DecodedFile d = decodeFile(path);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.videoCodec, AV_CODEC_ID_H264);
  EXPECT_EQ(d.audioCodec, AV_CODEC_ID_AAC);
  EXPECT_EQ(d.width, kWidth);
  EXPECT_EQ(d.height, kHeight);
  EXPECT_EQ(av_cmp_q(d.frameRate, AVRational{60, 1}), 0);
  ASSERT_EQ(d.frames.size(), static_cast<size_t>(frames));
  // Lossy, but each decoded frame is close to its own source and far from its neighbour's.
  for (int k = 0; k + 1 < frames; ++k) {
    // The last frame has no successor to compare with, so the loop ends one short. Comparing with
    // the next picture catches a stream shifted by a frame, which a small error alone might not
    // reveal.
    double own = meanError(d.frames[k], smoothScreen(k));
    double next = meanError(d.frames[k], smoothScreen(k + 1));
    EXPECT_LT(own, 1.5) << "frame " << k;
    EXPECT_GT(next, 2.0 * own) << "frame " << k;
  }
  // AAC codes in blocks of 1024: the decoded length agrees to within one block.
  EXPECT_NEAR(static_cast<double>(d.sampleFrames), frames * 735.0, 1024.0);
  double energy = 0.0;
  for (int16_t s : d.samples) energy += std::abs(s);
  // A sine's mean absolute value is about 0.64 of its peak, so peaks of 12000 and 9000 average
  // near 6700. The limit of 3000 leaves room for coding loss but fails on silence.
  EXPECT_GT(energy / d.samples.size(), 3000.0);
}

// The container and the stream itself say the same: sRGB primaries and transfer, and the matrix
// and range of the conversion that made the samples.
TEST(VideoWriter, StreamsCarryTheColourTagsOfTheirConversion) {
  struct Case {
    VideoKind kind;
    const char* name;
    ColourTags tags;
  };
  // The .mp4 row expects a luma and chroma matrix with limited range, and the .mkv row expects RGB
  // with full range, matching its exact pixels.
  const Case cases[] = {
      {VideoKind::Mp4, "tags.mp4",
       {AVCOL_PRI_BT709, AVCOL_TRC_IEC61966_2_1, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG}},
      {VideoKind::Mkv, "tags.mkv",
       {AVCOL_PRI_BT709, AVCOL_TRC_IEC61966_2_1, AVCOL_SPC_RGB, AVCOL_RANGE_JPEG}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    writeVideo(dir.file(c.name), c.kind, 2, 1, syntheticSound(2), true);
    DecodedFile d = decodeFile(dir.file(c.name));
    ASSERT_TRUE(d.ok) << c.name;
    // The container's tags and the decoder's are checked separately, because a player may read
    // either. The values are printed by hand since ColourTags has no output operator.
    EXPECT_TRUE(d.containerColour == c.tags)
        << c.name << ": " << d.containerColour.primaries << " " << d.containerColour.transfer << " "
        << d.containerColour.matrix << " " << d.containerColour.range;
    EXPECT_TRUE(d.pictureColour == c.tags)
        << c.name << ": " << d.pictureColour.primaries << " " << d.pictureColour.transfer << " "
        << d.pictureColour.matrix << " " << d.pictureColour.range;
  }
}

TEST(VideoWriter, BadPathsFailAtOpenAndLeaveNothing) {
  ScratchDir dir;
  char error[256] = {};
  VideoWriter writer;
  EXPECT_FALSE(videoOpen(&writer, dir.file("missing/out.mp4").c_str(), VideoKind::Mp4, 60, kWidth,
                         kHeight, 1, error, sizeof error));
  EXPECT_NE(std::string(error).find("No such file or directory"), std::string::npos) << error;
  std::string asDirectory = dir.file("folder.mkv");
  // A directory already standing at the target name must be refused at open, before any frame is
  // written.
  std::filesystem::create_directory(asDirectory);
  EXPECT_FALSE(videoOpen(&writer, asDirectory.c_str(), VideoKind::Mkv, 60, kWidth, kHeight, 1, error,
                         sizeof error));
  EXPECT_NE(std::string(error).find("Is a directory"), std::string::npos) << error;
  // The kind is passed separately from the path, so VideoKind::None is what reaches the writer for
  // an extension it does not know.
  EXPECT_FALSE(videoOpen(&writer, dir.file("out.avi").c_str(), VideoKind::None, 60, kWidth, kHeight,
                         1, error, sizeof error));
  EXPECT_NE(std::string(error).find("unknown extension"), std::string::npos) << error;
  // Only the folder made by the test itself remains, so the three refused opens left no temporary
  // file.
  EXPECT_EQ(listDir(dir.path), std::vector<std::string>{"folder.mkv"});
}

}  // namespace

namespace {

// Release captures are compared byte for byte: no time stamps, random identifiers or thread
// timing may reach the file.
TEST(VideoWriter, TheSameInputGivesTheSameBytes) {
  for (VideoKind kind : {VideoKind::Mp4, VideoKind::Mkv}) {
    ScratchDir dir;
    const char* name = kind == VideoKind::Mp4 ? "a.mp4" : "a.mkv";
    std::vector<int16_t> sound = syntheticSound(8);
    writeVideo(dir.file(name), kind, 8, 1, sound, true);
    std::vector<uint8_t> first = readBytes(dir.file(name));
    // The second run uses the same path, so a difference cannot come from the name. It also
    // publishes over the file of the first run.
    writeVideo(dir.file(name), kind, 8, 1, sound, true);
    // Without this check two unreadable files would compare equal, because readBytes returns an
    // empty vector for them.
    EXPECT_GT(first.size(), 1000u);
    EXPECT_TRUE(readBytes(dir.file(name)) == first) << name;
  }
}

}  // namespace
