// Every SIMD kernel table against the scalar one: random sizes, offsets, pitches, clip positions,
// colours and factors, byte for byte, with guard bands that catch a write one pixel too far.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gfx2d/disc.h"
#include "gfx2d/kernels.h"
#include "gfx2d/line.h"
#include "gfx2d/noise.h"

namespace {

// The reference forms every table is checked against.
const PixelKernels& plain() { return *pixelKernelsAt(KernelLevel::Scalar); }

// xorshift64*: fixed seeds, so a failing trial repeats.
struct Rng {
  uint64_t state;
  uint32_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return uint32_t((state * 2685821657736338717ull) >> 32);
  }
  int32_t range(int32_t lo, int32_t hi) { return lo + int32_t(next() % uint32_t(hi - lo + 1)); }
  float uniform(float lo, float hi) { return lo + (hi - lo) * float(next() >> 8) / 16777216.0f; }
  // Random pixels, sometimes from a few values so that saturation and equal runs show up.
  uint32_t pixel() {
    switch (next() % 4) {
      case 0: return 0x00FFFFFFu;
      case 1: return next() & 0x00FFFFFFu;
      default: return next();
    }
  }
};

constexpr int kGuard = 64;  // pixels of random guard before and after the area under test

// One random buffer and two copies of it: the scalar kernel writes one, the SIMD kernel the other.
struct Twin {
  std::vector<uint32_t> original, scalar, simd;
  Twin(size_t pixels, Rng& rng) : original(pixels + 2 * kGuard) {
    for (uint32_t& p : original) p = rng.pixel();
    scalar = original;
    simd = original;
  }
  uint32_t* scalarAt(size_t i) { return scalar.data() + kGuard + i; }
  uint32_t* simdAt(size_t i) { return simd.data() + kGuard + i; }
  // Both results agree everywhere, and pixels outside the writable ones (guards included) keep
  // their original value.
  void expectSame(const std::function<bool(size_t)>& writable) const {
    for (size_t i = 0; i < original.size(); ++i) {
      ASSERT_EQ(simd[i], scalar[i]) << "pixel " << int64_t(i) - kGuard;
      bool inside = i >= size_t(kGuard) && i < original.size() - kGuard && writable(i - kGuard);
      if (!inside) {
        ASSERT_EQ(scalar[i], original[i]) << "written outside: " << int64_t(i) - kGuard;
      }
    }
  }
};

// A rectangle of w x h pixels inside rows of `stride` pixels.
std::function<bool(size_t)> inRect(int32_t stride, int32_t w, int32_t h) {
  return [=](size_t i) { return int64_t(i) < int64_t(stride) * h && int32_t(i % stride) < w; };
}

int32_t randomWidth(Rng& rng) {
  return rng.next() % 8 == 0 ? rng.range(100, 700) : rng.range(0, 37);
}

void fillCase(const PixelKernels& simd, Rng& rng) {
  int32_t offset = rng.range(0, 7), count = randomWidth(rng) * rng.range(1, 3);
  uint32_t value = rng.pixel();
  Twin twin(size_t(offset + count), rng);
  plain().fillPixels(twin.scalarAt(offset), value, 4 * count);
  simd.fillPixels(twin.simdAt(offset), value, 4 * count);
  twin.expectSame([=](size_t i) { return int32_t(i) >= offset; });
}

// Source and destination rectangles with their own pitches and misalignments.
struct RectSetUp {
  int32_t w, h, srcStride, dstStride, dstOffset;
  std::vector<uint32_t> src;
  RectSetUp(Rng& rng) {
    w = randomWidth(rng);
    h = rng.range(0, 6);
    srcStride = w + rng.range(0, 9);
    dstStride = w + rng.range(0, 9);
    dstOffset = rng.range(0, 3);
    src.resize(size_t(srcStride) * h + 1);
    for (uint32_t& p : src) p = rng.pixel();
  }
  size_t dstPixels() const { return size_t(dstOffset) + size_t(dstStride) * h; }
  std::function<bool(size_t)> writable() const {
    auto rect = inRect(dstStride, w, h);
    int32_t offset = dstOffset;
    return [=](size_t i) { return int32_t(i) >= offset && rect(i - offset); };
  }
};

void addRectCase(const PixelKernels& simd, Rng& rng) {
  RectSetUp r(rng);
  Twin twin(r.dstPixels(), rng);
  plain().addRect(r.src.data(), 4 * r.srcStride, twin.scalarAt(r.dstOffset), 4 * r.dstStride,
                          r.w, r.h);
  simd.addRect(r.src.data(), 4 * r.srcStride, twin.simdAt(r.dstOffset), 4 * r.dstStride, r.w, r.h);
  twin.expectSame(r.writable());
}

void addScaledRectCase(const PixelKernels& simd, Rng& rng) {
  RectSetUp r(rng);
  const int32_t edges[] = {-32767, -1, 0, 1, 16383, 32767};
  int32_t k = rng.next() % 4 == 0 ? edges[rng.next() % 6] : rng.range(-32767, 32767);
  Twin twin(r.dstPixels(), rng);
  plain().addScaledRect(r.src.data(), 4 * r.srcStride, twin.scalarAt(r.dstOffset),
                                4 * r.dstStride, r.w, r.h, k);
  simd.addScaledRect(r.src.data(), 4 * r.srcStride, twin.simdAt(r.dstOffset), 4 * r.dstStride, r.w,
                     r.h, k);
  twin.expectSame(r.writable());
}

void addColourRectCase(const PixelKernels& simd, Rng& rng) {
  RectSetUp r(rng);
  uint32_t colour = rng.pixel();
  Twin twin(r.dstPixels(), rng);
  plain().addColourRect(twin.scalarAt(r.dstOffset), 4 * r.dstStride, r.w, r.h, colour);
  simd.addColourRect(twin.simdAt(r.dstOffset), 4 * r.dstStride, r.w, r.h, colour);
  twin.expectSame(r.writable());
}

void blurCase(const PixelKernels& simd, Rng& rng) {
  // An image of w x h; rows or columns as lines, like blurRows and blurColumns.
  int32_t w = rng.range(1, rng.next() % 8 == 0 ? 1024 : 40);
  int32_t h = rng.range(1, rng.next() % 8 == 0 ? 1024 : 12);
  if (int64_t(w) * h > 40000) h = 40000 / w;
  bool rows = rng.next() % 2 == 0;
  BlurCoefficients kc;
  for (int16_t& k : kc.k) {
    const int16_t edges[] = {0, 1, 16383, 13106};
    k = rng.next() % 3 == 0 ? edges[rng.next() % 4] : int16_t(rng.range(0, 16383));
  }
  static int16_t scratchA[kBlurLineCapacity][4], scratchB[kBlurLineCapacity][4];
  Twin twin(size_t(w) * h, rng);
  int32_t pixelStep = rows ? 4 : 4 * w, lineStep = rows ? 4 * w : 4;
  int32_t length = rows ? w : h, lines = rows ? h : w;
  if (length > kBlurLineCapacity) return;
  plain().blurLines(twin.scalarAt(0), pixelStep, lineStep, length, lines, kc, scratchA);
  simd.blurLines(twin.simdAt(0), pixelStep, lineStep, length, lines, kc, scratchB);
  twin.expectSame([=](size_t i) { return int64_t(i) < int64_t(w) * h; });
}

void noiseRowCase(const PixelKernels& simd, Rng& rng) {
  int32_t w = randomWidth(rng), offset = rng.range(0, 3);
  // The pass gives mul 11..255 and add 0..77; the kernel promises 0..256 and 0..255.
  int32_t mul = rng.next() % 5 == 0 ? (rng.next() % 2 ? 0 : 256) : rng.range(0, 256);
  int32_t add = rng.next() % 5 == 0 ? (rng.next() % 2 ? 0 : 255) : rng.range(0, 255);
  Twin twin(size_t(offset + w), rng);
  plain().noiseRow(twin.scalarAt(offset), w, mul, add);
  simd.noiseRow(twin.simdAt(offset), w, mul, add);
  twin.expectSame([=](size_t i) { return int32_t(i) >= offset; });
}

// The whole pass, noise maths included, on rectangles that may stick out of the image.
void rowNoisePassCase(const PixelKernels& simd, Rng& rng) {
  int32_t w = rng.range(1, 80), h = rng.range(1, 40);
  int32_t x = rng.range(-10, w), y = rng.range(-10, h);
  int32_t rw = rng.range(1, w + 10), rows = rng.range(-2, h + 10);
  float phase = rng.uniform(0.0f, 50.0f), strength = rng.uniform(-0.2f, 1.2f);
  Twin twin(size_t(w) * h, rng);
  Image a, b;
  a.wrap(w, h, 4 * w, twin.scalarAt(0));
  b.wrap(w, h, 4 * w, twin.simdAt(0));
  rowNoisePass(plain(), &a, phase, x, y, rw, rows, strength);
  rowNoisePass(simd, &b, phase, x, y, rw, rows, strength);
  twin.expectSame([=](size_t i) {
    int32_t px = int32_t(i % w), py = int32_t(i / w);
    return int64_t(i) < int64_t(w) * h && px >= x && px < x + rw && py >= y && py < y + rows;
  });
}

void lineCase(const PixelKernels& simd, Rng& rng) {
  // Full-clip images like the picture, with the allocation's slack after them.
  int32_t w = rng.range(1, 90), h = rng.range(1, 60);
  ClipRect clip{0.0f, 0.0f, float(w - 1), float(h - 1)};
  Twin twin(size_t(w) * h + kImageSlackPixels, rng);
  for (int n = 0; n < 8; ++n) {
    float x0 = rng.uniform(-40.0f, w + 40.0f), y0 = rng.uniform(-40.0f, h + 40.0f);
    float x1 = rng.uniform(-40.0f, w + 40.0f), y1 = rng.uniform(-40.0f, h + 40.0f);
    if (rng.next() % 6 == 0) x1 = x0;  // vertical
    if (rng.next() % 6 == 0) y1 = y0;  // horizontal
    LineWalk walk;
    if (!planLine(clip, x0, y0, x1, y1, rng.pixel(), &walk)) continue;
    plain().lineWalk(twin.scalarAt(0), 4 * w, walk);
    simd.lineWalk(twin.simdAt(0), 4 * w, walk);
  }
  // A line touches at most the row below the last one.
  twin.expectSame([=](size_t i) { return int64_t(i) < int64_t(w) * (h + 1); });
}

void discCase(const PixelKernels& simd, Rng& rng) {
  // Buffers inside wider rows, so that a disc cut at the right edge shows any overrun.
  int32_t w = rng.range(1, 120), h = rng.range(1, 80), stride = w + rng.range(0, 5);
  Twin twin(size_t(stride) * h, rng);
  for (int n = 0; n < 4; ++n) {
    float r = rng.next() % 4 == 0 ? rng.uniform(0.0f, 3.0f) : rng.uniform(0.0f, 120.0f);
    if (rng.next() % 5 == 0) r = float(rng.range(0, 40));
    float cx = rng.uniform(-r - 10, w + r + 10), cy = rng.uniform(-r - 10, h + r + 10);
    if (rng.next() % 4 == 0) {
      cx = float(int32_t(cx));
      cy = float(int32_t(cy));
    }
    DiscRaster disc;
    if (!planDisc(w, h, cx, cy, r, rng.pixel(), &disc)) continue;
    plain().discFill(twin.scalarAt(0), 4 * stride, disc);
    simd.discFill(twin.simdAt(0), 4 * stride, disc);
  }
  twin.expectSame(inRect(stride, w, h));
}

struct KernelCase {
  const char* name;
  void (*run)(const PixelKernels& simd, Rng& rng);
  int trials;
};

const KernelCase kCases[] = {
    {"fillPixels", fillCase, 400},       {"addRect", addRectCase, 600},
    {"addScaledRect", addScaledRectCase, 600}, {"addColourRect", addColourRectCase, 600},
    {"blurLines", blurCase, 200},        {"noiseRow", noiseRowCase, 600},
    {"rowNoisePass", rowNoisePassCase, 300}, {"lineWalk", lineCase, 400},         {"discFill", discCase, 300},
};

std::vector<const PixelKernels*> simdTables() {
  std::vector<const PixelKernels*> tables;
  if (pixelKernelsAt(KernelLevel::Sse2)) tables.push_back(pixelKernelsAt(KernelLevel::Sse2));
  if (pixelKernelsAt(KernelLevel::Avx2)) tables.push_back(pixelKernelsAt(KernelLevel::Avx2));
  return tables;
}

}  // namespace

TEST(KernelEquivalence, EverySimdTableMatchesScalar) {
  const std::vector<const PixelKernels*> tables = simdTables();
  if (tables.empty()) GTEST_SKIP() << "no SIMD kernels on this processor";
  for (const PixelKernels* table : tables) {
    for (size_t n = 0; n < sizeof kCases / sizeof kCases[0]; ++n) {
      const KernelCase& c = kCases[n];
      Rng rng{0x9E3779B97F4A7C15ull + 7919 * n};
      for (int trial = 0; trial < c.trials; ++trial) {
        SCOPED_TRACE(testing::Message() << table->name << " " << c.name << " trial " << trial);
        c.run(*table, rng);
        if (testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

TEST(KernelEquivalence, ChosenTableIsTheWidestAvailable) {
  const PixelKernels* expected = pixelKernelsAt(KernelLevel::Avx2);
  if (expected == nullptr) expected = pixelKernelsAt(KernelLevel::Sse2);
  if (expected == nullptr) expected = pixelKernelsAt(KernelLevel::Scalar);
  EXPECT_EQ(&pixelKernels(), expected);
}
