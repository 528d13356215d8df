// Screen over a display of the test's own: the depth fallback, clipping, the 32- and 24-bit copies.
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/copy_rect.h"
#include "platform/xp.h"

// The display this test gives Screen: memory with a guard band around it and counters for every
// call, so that a stray write or a lock that should not happen shows.
namespace {

constexpr uint8_t kGuard = 0xA5;
constexpr int kGuardBytes = 64;

struct FakeDisplay {
  bool accepts32 = true;
  bool accepts24 = true;
  bool lockFails = false;
  int width = 0, height = 0, bitsPerPixel = 0, pitch = 0;
  int locks = 0, unlocks = 0, closes = 0;
  std::vector<uint8_t> memory;  // guard, height rows of pitch bytes, guard

  uint8_t* rows() { return memory.data() + kGuardBytes; }
  const uint8_t* pixelAt(int x, int y) { return rows() + y * pitch + x * bitsPerPixel / 8; }
  bool guardsIntact() const {
    for (int i = 0; i < kGuardBytes; ++i) {
      if (memory[i] != kGuard || memory[memory.size() - 1 - i] != kGuard) return false;
    }
    return true;
  }
};
FakeDisplay fake;

}  // namespace

int xp_display_open(int32_t width, int32_t height, int32_t bitsPerPixel) {
  if ((bitsPerPixel == 32 && !fake.accepts32) || (bitsPerPixel == 24 && !fake.accepts24)) return -1;
  fake.width = width;
  fake.height = height;
  fake.bitsPerPixel = bitsPerPixel;
  // Rows end in a few spare bytes, as real surfaces often do, which the copy must not touch.
  fake.pitch = width * bitsPerPixel / 8 + 8;
  fake.memory.assign(size_t(fake.pitch) * height + 2 * kGuardBytes, 0);
  std::memset(fake.memory.data(), kGuard, kGuardBytes);
  std::memset(fake.memory.data() + fake.memory.size() - kGuardBytes, kGuard, kGuardBytes);
  return 0;
}

int xp_display_lock(uint8_t** bits, int32_t* pitch) {
  ++fake.locks;
  *bits = nullptr;
  *pitch = 0;
  if (fake.lockFails || fake.memory.empty()) return -1;
  *bits = fake.rows();
  *pitch = fake.pitch;
  return 0;
}

int xp_display_unlock() {
  ++fake.unlocks;
  return 0;
}

void xp_display_close() { ++fake.closes; }

namespace {

void resetFake() { fake = FakeDisplay{}; }

// Pixel (x, y) of the test image: distinct bytes, with a fourth byte that is not zero so that the
// 32-bit path must copy it and the 24-bit path must drop it.
uint32_t sourcePixel(int x, int y) { return 0x5A000000u | uint32_t(y) << 16 | uint32_t(x) << 8 | 0x33u; }

struct TestImage {
  Image image;
  TestImage(int w, int h) {
    image.allocate(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) image.pixels[y * w + x] = sourcePixel(x, y);
    }
  }
};

// What the display should hold after presenting rect of a w x h image at position: each display
// pixel is looked up on its own, independently of the clipping code.
void expectPresented(int imageW, int imageH, const ClipRect& rect, Vec2 position) {
  int sx = int(rect.left), sy = int(rect.top), w = int(rect.right - rect.left + 1.0f),
      h = int(rect.bottom - rect.top + 1.0f), dx = int(position.x), dy = int(position.y);
  int bytes = fake.bitsPerPixel / 8;
  for (int y = 0; y < fake.height; ++y) {
    for (int x = 0; x < fake.width; ++x) {
      int i = x - dx, j = y - dy;
      bool covered = i >= 0 && i < w && j >= 0 && j < h && sx + i >= 0 && sx + i < imageW &&
                     sy + j >= 0 && sy + j < imageH;
      uint32_t expected = covered ? sourcePixel(sx + i, sy + j) : 0u;
      if (bytes == 3) expected &= 0x00FFFFFFu;
      uint32_t actual = 0;
      std::memcpy(&actual, fake.pixelAt(x, y), size_t(bytes));
      ASSERT_EQ(actual, expected) << "display pixel (" << x << ", " << y << ")";
    }
    // The spare bytes at the end of each row stay untouched.
    for (int k = fake.width * bytes; k < fake.pitch; ++k) ASSERT_EQ(fake.rows()[y * fake.pitch + k], 0);
  }
  EXPECT_TRUE(fake.guardsIntact());
}

}  // namespace

TEST(Screen, OpenPrefers32BitsThenFallsBackTo24) {
  struct Case {
    bool accepts32, accepts24, opened;
    int depth;
  };
  const Case cases[] = {{true, true, true, 32}, {false, true, true, 24}, {false, false, false, -1}};
  for (const Case& c : cases) {
    resetFake();
    fake.accepts32 = c.accepts32;
    fake.accepts24 = c.accepts24;
    Screen screen;
    EXPECT_EQ(screen.open(10, 8), c.opened);
    EXPECT_EQ(screen.depth, c.depth);
    if (c.opened) {
      EXPECT_EQ(screen.clip.right, 9.0f);
      EXPECT_EQ(screen.clip.bottom, 7.0f);
    }
    screen.close();
    EXPECT_EQ(screen.depth, -1);
  }
}

TEST(Screen, PresentClipsToDisplayAndImageAtBothDepths) {
  struct Case {
    ClipRect rect;
    Vec2 position;
  };
  const Case cases[] = {
      {{0, 0, 7, 5}, {1, 1}},           // inside
      {{1, 2, 4, 4}, {3, 0}},           // part of the image
      {{0, 0, 7, 5}, {-3, -2}},         // off the top-left: the source start moves on
      {{0, 0, 7, 5}, {6, 5}},           // past the right and bottom edges
      {{-2, -1, 9, 7}, {0, 0}},         // a rectangle larger than the image
      {{0, 0, 7, 5}, {-0.75f, 2.9f}},   // fractional positions truncate toward zero
      {{2.5f, 1.5f, 6.5f, 4.5f}, {0, 0}},
  };
  for (int depth : {32, 24}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << depth << " bits, rect (" << c.rect.left << ", "
                                      << c.rect.top << ", " << c.rect.right << ", " << c.rect.bottom
                                      << ") at (" << c.position.x << ", " << c.position.y << ")");
      resetFake();
      fake.accepts32 = depth == 32;
      TestImage source(8, 6);
      Screen screen;
      ASSERT_TRUE(screen.open(10, 8));
      ASSERT_EQ(screen.depth, depth);
      screen.present(&source.image, c.rect, c.position);
      EXPECT_EQ(fake.locks, 1);
      EXPECT_EQ(fake.unlocks, 1);
      expectPresented(8, 6, c.rect, c.position);
    }
  }
}

TEST(Screen, NothingLeftAfterClippingMeansNoLock) {
  const Vec2 positions[] = {{10, 0}, {0, 8}, {-8, 0}, {0, -6}, {-100, -100}};
  for (Vec2 position : positions) {
    resetFake();
    TestImage source(8, 6);
    Screen screen;
    ASSERT_TRUE(screen.open(10, 8));
    screen.present(&source.image, source.image.clip, position);
    EXPECT_EQ(fake.locks, 0) << position.x << ", " << position.y;
  }
}

TEST(Screen, ClosedScreenOrFailedLockDrawsNothing) {
  resetFake();
  TestImage source(8, 6);
  Screen closed;
  closed.present(&source.image, source.image.clip, Vec2{});
  EXPECT_EQ(fake.locks, 0);

  Screen screen;
  ASSERT_TRUE(screen.open(10, 8));
  fake.lockFails = true;
  screen.present(&source.image, source.image.clip, Vec2{});
  EXPECT_EQ(fake.locks, 1);
  EXPECT_EQ(fake.unlocks, 0);  // a failed lock is not undone
  for (size_t i = kGuardBytes; i < fake.memory.size() - kGuardBytes; ++i) ASSERT_EQ(fake.memory[i], 0);
}

TEST(Screen, PictureAtRow80TouchesOnlyRows80To399) {
  for (int depth : {32, 24}) {
    resetFake();
    fake.accepts32 = depth == 32;
    TestImage source(640, 320);
    Screen screen;
    ASSERT_TRUE(screen.open(640, 480));
    screen.present(&source.image, source.image.clip, Vec2{0.0f, 80.0f});
    expectPresented(640, 320, source.image.clip, Vec2{0.0f, 80.0f});
  }
}

#if defined(__SSE2__)
// The SSE2 twin and the chosen copy (a block copy where both pitches are the row, as about one run
// in 27 has them) against the scalar form.
TEST(Screen, CopyRectSse2AndCopyRectMatchScalar) {
  std::mt19937 random(1234);
  constexpr int kSlack = 32;
  for (int run = 0; run < 400; ++run) {
    int w = 1 + int(random() % 70), h = 1 + int(random() % 5);
    int srcOffset = int(random() % 4) * 4 + int(random() % 2) * 1;  // any byte alignment
    int srcPitch = 4 * w + 4 * int(random() % 3), dstPitch = 4 * w + int(random() % 9);
    std::vector<uint8_t> src(size_t(srcPitch) * h + srcOffset + kSlack);
    for (uint8_t& b : src) b = uint8_t(random());
    std::vector<uint8_t> scalar(size_t(dstPitch) * h + 2 * kSlack, 0xEE), simd = scalar,
                                                                           chosen = scalar;
    copyRectScalar(src.data() + srcOffset, srcPitch, scalar.data() + kSlack, dstPitch, w, h);
    copyRectSse2(src.data() + srcOffset, srcPitch, simd.data() + kSlack, dstPitch, w, h);
    copyRect(src.data() + srcOffset, srcPitch, chosen.data() + kSlack, dstPitch, w, h);
    ASSERT_EQ(scalar, simd) << "w " << w << " h " << h;
    ASSERT_EQ(scalar, chosen) << "w " << w << " h " << h << " pitches " << srcPitch << ", "
                              << dstPitch;
    // The guard bands and the row ends beyond w pixels keep their fill.
    for (int i = 0; i < kSlack; ++i) ASSERT_EQ(simd[i], 0xEE);
    for (int y = 0; y < h; ++y) {
      for (int k = 4 * w; k < dstPitch; ++k) ASSERT_EQ(simd[kSlack + y * dstPitch + k], 0xEE);
      ASSERT_EQ(std::memcmp(simd.data() + kSlack + y * dstPitch, src.data() + srcOffset + y * srcPitch,
                            size_t(4 * w)),
                0);
    }
    for (size_t i = kSlack + size_t(dstPitch) * h; i < simd.size(); ++i) ASSERT_EQ(simd[i], 0xEE);
  }
}
#endif
