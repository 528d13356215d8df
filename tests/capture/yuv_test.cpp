// The colour conversion for H.264: known BT.601 values, and the SIMD forms against the reference.
#include "capture/yuv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/kernel_level.h"
#include "capture/upscale.h"
#include "tests/capture/test_support.h"

namespace {

struct Planes {
  std::vector<uint8_t> y, u, v;
};

// Converts with a guard band after every row of every plane, so that an overrun shows.
Planes convert(ConvertToYuv420 f, const std::vector<uint32_t>& pixels, int pitchPixels, int width,
               int height) {
  const int guard = 16;
  Planes p;
  p.y.assign(static_cast<size_t>(width + guard) * height, 0xA5);
  p.u.assign(static_cast<size_t>(width / 2 + guard) * (height / 2), 0xA5);
  p.v.assign(p.u.size(), 0xA5);
  f(pixels.data(), pitchPixels * 4, width, height, p.y.data(), width + guard, p.u.data(),
    width / 2 + guard, p.v.data(), width / 2 + guard);
  return p;
}

TEST(Yuv, KnownColoursGiveTheirStandardValues) {
  struct Case {
    uint32_t rgb;
    uint8_t y, u, v;
  };
  const Case cases[] = {
      {0x000000, 16, 128, 128}, {0xFFFFFF, 235, 128, 128}, {0xFF0000, 82, 90, 240},
      {0x00FF00, 144, 54, 34},  {0x0000FF, 41, 240, 110},  {0x808080, 126, 128, 128},
      // The fourth byte is not a colour.
      {0xFF000000, 16, 128, 128},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> block(4, c.rgb);
    Planes p = convert(convertToYuv420Scalar, block, 2, 2, 2);
    EXPECT_EQ(p.y[0], c.y) << std::hex << c.rgb;
    EXPECT_EQ(p.y[2 + 16], c.y) << std::hex << c.rgb;
    EXPECT_EQ(p.u[0], c.u) << std::hex << c.rgb;
    EXPECT_EQ(p.v[0], c.v) << std::hex << c.rgb;
  }
}

TEST(Yuv, ChromaComesFromTheWholeBlock) {
  // Two black and two white pixels: the block's chroma is that of mid grey, not of one corner.
  std::vector<uint32_t> block = {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000};
  Planes p = convert(convertToYuv420Scalar, block, 2, 2, 2);
  EXPECT_EQ(p.u[0], 128);
  EXPECT_EQ(p.v[0], 128);
  block = {0xFF0000, 0xFF0000, 0x000000, 0x000000};
  p = convert(convertToYuv420Scalar, block, 2, 2, 2);
  EXPECT_EQ(p.u[0], 109);  // (-38 * 510 + kChromaBias) >> 10
  EXPECT_EQ(p.v[0], 184);  // (112 * 510 + kChromaBias) >> 10
}

// What the video writer did before it converted at the screen's size: the whole screen enlarged,
// then converted by the reference.
Planes enlargedThenConverted(const std::vector<uint32_t>& screen, int width, int height,
                             int scale) {
  std::vector<uint32_t> big(static_cast<size_t>(width) * scale * height * scale);
  for (int y = 0; y < height * scale; ++y) {
    upscaleRow(screen.data() + static_cast<size_t>(y / scale) * width, width, scale,
               big.data() + static_cast<size_t>(y) * width * scale);
  }
  return convert(convertToYuv420Scalar, big, width * scale, width * scale, height * scale);
}

using ConvertScaled = void (*)(ScaledYuv420* c, const uint32_t* pixels, int pitch, int firstRow,
                               int endRow, uint8_t* y, int yPitch, uint8_t* u, int uPitch,
                               uint8_t* v, int vPitch);

struct ScaledForm {
  const char* name;
  ConvertScaled convert;
};

// The forms of the conversion at the screen's size that this machine runs.
std::vector<ScaledForm> scaledForms() {
  std::vector<ScaledForm> forms = {{"plain", convertScaledToYuv420Scalar},
                                   {"kernel level", convertScaledToYuv420}};
#if defined(__x86_64__) && defined(__SSE2__)
  if (bestKernelLevel() == KernelLevel::Avx2) forms.push_back({"avx2", convertScaledToYuv420Avx2});
#endif
  return forms;
}

// The first screen converted whole, then rows [first, end) of the second over it, in planes laid
// out as convert() lays them out.
Planes convertedAtScreenSize(ConvertScaled convertScaled, const std::vector<uint32_t>& firstScreen,
                             const std::vector<uint32_t>& screen, int width, int height, int scale,
                             int first, int end) {
  const int guard = 16, w = width * scale, h = height * scale;
  Planes p;
  p.y.assign(static_cast<size_t>(w + guard) * h, 0xA5);
  p.u.assign(static_cast<size_t>(w / 2 + guard) * (h / 2), 0xA5);
  p.v.assign(p.u.size(), 0xA5);
  ScaledYuv420 c;
  scaledYuv420Init(&c, width, scale);
  convertScaled(&c, firstScreen.data(), width * 4, 0, height, p.y.data(), w + guard, p.u.data(),
                w / 2 + guard, p.v.data(), w / 2 + guard);
  convertScaled(&c, screen.data(), width * 4, first, end, p.y.data(), w + guard, p.u.data(),
                w / 2 + guard, p.v.data(), w / 2 + guard);
  return p;
}

// Extremes as often as not: saturation and rounding live there.
uint32_t randomPixel(std::mt19937& random) {
  uint32_t n = static_cast<uint32_t>(random());
  return (n & 1) ? (n & 0x10101 ? 0xFFFFFFFFu : 0u) ^ (n & 0x00FF00FF) : n;
}

void expectSamePlanes(const Planes& a, const Planes& b, const std::string& what) {
  ASSERT_EQ(a.y, b.y) << what;
  ASSERT_EQ(a.u, b.u) << what;
  ASSERT_EQ(a.v, b.v) << what;
}

TEST(Yuv, ConvertingAtScreenSizeGivesTheEnlargedScreensBytes) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 300; ++trial) {
    int scale = 1 + trial % 8;  // every scale the tool takes
    // The enlarged screen has even sides, and so do the rows converted again.
    int step = scale % 2 == 0 ? 1 : 2;
    int width = step * static_cast<int>(random() % 41 + 1);
    int height = step * static_cast<int>(random() % 9 + 1);
    int first = step * static_cast<int>(random() % (height / step + 1));
    int end = first + step * static_cast<int>(random() % ((height - first) / step + 1));
    std::vector<uint32_t> before(static_cast<size_t>(width) * height), after(before.size());
    for (uint32_t& p : before) p = randomPixel(random);
    for (uint32_t& p : after) p = randomPixel(random);
    // Only the converted rows change between the two screens, as the letterbox bars don't.
    for (int y = 0; y < height; ++y) {
      if (y >= first && y < end) continue;
      size_t row = static_cast<size_t>(y) * width;
      std::copy(before.begin() + row, before.begin() + row + width, after.begin() + row);
    }
    std::string what = std::to_string(width) + "x" + std::to_string(height) + " scale " +
                       std::to_string(scale) + " rows " + std::to_string(first) + ".." +
                       std::to_string(end);
    Planes expected = enlargedThenConverted(after, width, height, scale);
    for (const ScaledForm& form : scaledForms()) {
      expectSamePlanes(expected,
                       convertedAtScreenSize(form.convert, before, after, width, height, scale,
                                             first, end),
                       what + " " + form.name);
    }
  }
}

TEST(Yuv, DemoScreensConvertAtScreenSizeToTheSameBytes) {
  ScratchDir dir;
  std::string frames = dir.file("frames");
  std::string command = std::string(VELMORA_CAPTURE_EXE) + " --fps 1 --png " + frames + " > " +
                        dir.file("out.txt") + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const int width = 640, height = 480, top = 80, end = 400;
  std::vector<uint32_t> firstScreen = readScreen(frames + "/frame-000000.png", width, height);
  ASSERT_FALSE(firstScreen.empty());
  // One frame of every twelve seconds: every scene, its busiest parts among them.
  for (int frame = 6; frame < 144; frame += 12) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
    std::vector<uint32_t> screen = readScreen(frames + name, width, height);
    ASSERT_FALSE(screen.empty()) << name;
    for (int scale = 1; scale <= 3; ++scale) {
      Planes expected = enlargedThenConverted(screen, width, height, scale);
      for (const ScaledForm& form : scaledForms()) {
        expectSamePlanes(expected,
                         convertedAtScreenSize(form.convert, firstScreen, screen, width, height,
                                               scale, top, end),
                         std::string(name) + " scale " + std::to_string(scale) + " " + form.name);
      }
    }
  }
}

TEST(Yuv, SimdFormsMatchTheReferenceByteForByte) {
  struct Twin {
    const char* name;
    ConvertToYuv420 convert;
    KernelLevel needs;
  };
  const Twin twins[] = {
#if defined(__SSE2__)
      {"sse2", convertToYuv420Sse2, KernelLevel::Sse2},
#endif
#if defined(__x86_64__) && defined(__SSE2__)
      {"avx2", convertToYuv420Avx2, KernelLevel::Avx2},
#endif
  };
  bool ranOne = false;
  for (const Twin& twin : twins) {
    if (twin.needs > bestKernelLevel()) continue;
    ranOne = true;
    std::mt19937 random(7);
    for (int trial = 0; trial < 300; ++trial) {
      // Widths around and over the sixteen and eight columns of a step, and odd pitches.
      int width = 2 * static_cast<int>(random() % 40 + 1);
      int height = 2 * static_cast<int>(random() % 6 + 1);
      int pitchPixels = width + static_cast<int>(random() % 5);
      std::vector<uint32_t> pixels(static_cast<size_t>(pitchPixels) * height);
      for (uint32_t& p : pixels) p = randomPixel(random);
      Planes a = convert(convertToYuv420Scalar, pixels, pitchPixels, width, height);
      Planes b = convert(twin.convert, pixels, pitchPixels, width, height);
      ASSERT_EQ(a.y, b.y) << twin.name << " " << width << "x" << height;
      ASSERT_EQ(a.u, b.u) << twin.name << " " << width << "x" << height;
      ASSERT_EQ(a.v, b.v) << twin.name << " " << width << "x" << height;
    }
  }
  if (!ranOne) GTEST_SKIP() << "no SIMD form runs on this machine";
}

// The conversion the tool calls runs the form of the kernel level in force, each the same bytes.
TEST(Yuv, EveryKernelLevelConvertsToTheSameBytes) {
  std::mt19937 random(5);
  const int width = 640, height = 6;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (uint32_t& p : pixels) p = static_cast<uint32_t>(random());
  Planes expected = convert(convertToYuv420Scalar, pixels, width, width, height);
  const KernelLevel best = bestKernelLevel();
  for (KernelLevel level : {KernelLevel::Scalar, KernelLevel::Sse2, KernelLevel::Avx2}) {
    if (!forceKernelLevel(level)) continue;
    expectSamePlanes(expected, convert(convertToYuv420, pixels, width, width, height),
                     kernelLevelName(level));
  }
  forceKernelLevel(best);
}

}  // namespace
