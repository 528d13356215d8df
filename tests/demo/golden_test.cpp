// Golden frames: the whole demo at 60 fps at every kernel level, and the CRC32 of each chosen
// frame against its kept value. A mismatch writes the actual frame, the expected one (cut from the
// contact sheet in docs/) and their difference into golden-frames/LEVEL/ in the build folder, and
// prints the new table line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "capture/png_writer.h"
#include "base/kernel_level.h"
#include "tests/demo/golden_frames.h"

namespace {

using Frame = uint32_t[kFrameWidth * kFrameHeight];

constexpr int kSheetWidth = kSheetColumns * kFrameWidth;
constexpr int kSheetHeight = kSheetScenes * kFrameHeight;

// Each channel's difference times 8 (saturated), so that an off-by-one shows.
void differenceImage(const uint32_t* a, const uint32_t* b, uint32_t* out) {
  for (int i = 0; i < kFrameWidth * kFrameHeight; ++i) {
    uint32_t d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      int x = int(a[i] >> shift & 0xff) - int(b[i] >> shift & 0xff);
      int v = 8 * (x < 0 ? -x : x);
      d |= uint32_t(v > 255 ? 255 : v) << shift;
    }
    out[i] = d;
  }
}

void expectPngWritten(const std::string& path, const uint32_t* pixels) {
  char error[512];
  EXPECT_TRUE(writePngPicture(path.c_str(), pixels, kFrameWidth, kFrameHeight, kFrameWidth * 4,
                              error, sizeof error))
      << error;
}

void writeMismatch(int i, const uint32_t* actual, const uint32_t* sheet, const char* level) {
  std::string dir = std::string(VELMORA_BINARY_DIR) + "/golden-frames";
  mkdir(dir.c_str(), 0755);
  dir += std::string("/") + level;
  mkdir(dir.c_str(), 0755);
  std::string stem = dir + "/frame-" + std::to_string(kGoldenPoints[i].frame);
  expectPngWritten(stem + "-actual.png", actual);
  if (sheet == nullptr) {
    std::printf("  no contact sheet to cut the expected frame from\n");
    return;
  }
  static Frame expected, difference;
  int x0 = sheetColumn(i) * kFrameWidth, y0 = kGoldenPoints[i].scene * kFrameHeight;
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      expected[y * kFrameWidth + x] = sheet[(y0 + y) * kSheetWidth + x0 + x];
    }
  }
  // A sheet made from other values than the table's would show a wrong "expected".
  if (pictureCrc(expected) != kGoldenPoints[i].crc) {
    std::printf("  the contact sheet's tile does not match the kept CRC: sheet out of date\n");
    return;
  }
  differenceImage(actual, expected, difference);
  expectPngWritten(stem + "-expected.png", expected);
  expectPngWritten(stem + "-difference.png", difference);
  std::printf("  wrote %s-{actual,expected,difference}.png\n", stem.c_str());
}

class GoldenFrames : public testing::TestWithParam<KernelLevel> {};

}  // namespace

// For the test list: the level's name rather than its bytes.
static void PrintTo(KernelLevel level, std::ostream* os) { *os << kernelLevelName(level); }

// Every level must give the same frames. Each run of the driver starts from the state a fresh
// process has (the replay test shows it), so the levels may share a process; CTest runs each in
// one of its own, side by side.
TEST_P(GoldenFrames, WholeDemoAtSixtyFramesPerSecond) {
  const KernelLevel level = GetParam();
  if (level > bestKernelLevel()) GTEST_SKIP() << "this processor has no " << kernelLevelName(level);
  ASSERT_TRUE(forceKernelLevel(level));
  static Frame frames[kMaxGoldenPoints];
  ASSERT_LE(kGoldenPointCount, kMaxGoldenPoints);
  ASSERT_TRUE(captureGoldenFrames(frames));
  EXPECT_EQ(kernelLevel(), level);

  static uint32_t sheet[kSheetWidth * kSheetHeight];
  bool sheetRead = false, sheetTried = false;
  for (int i = 0; i < kGoldenPointCount; ++i) {
    uint32_t crc = pictureCrc(frames[i]);
    EXPECT_EQ(crc, kGoldenPoints[i].crc) << "frame " << kGoldenPoints[i].frame << ": "
                                         << kGoldenPoints[i].what;
    if (crc == kGoldenPoints[i].crc) continue;
    std::printf("  new line: {%d, %lld, \"%s\", 0x%08xu},\n", int(kGoldenPoints[i].scene),
                static_cast<long long>(kGoldenPoints[i].frame), kGoldenPoints[i].what, crc);
    if (!sheetTried) {
      sheetTried = true;
      std::string path = std::string(VELMORA_SOURCE_DIR) + "/docs/golden-frames.png";
      sheetRead = readPng(path.c_str(), sheet, kSheetWidth, kSheetHeight);
    }
    writeMismatch(i, frames[i], sheetRead ? sheet : nullptr, kernelLevelName(level));
  }
}

INSTANTIATE_TEST_SUITE_P(KernelLevels, GoldenFrames,
                         testing::Values(KernelLevel::Scalar, KernelLevel::Sse2, KernelLevel::Avx2),
                         [](const testing::TestParamInfo<KernelLevel>& info) {
                           return std::string(kernelLevelName(info.param));
                         });
