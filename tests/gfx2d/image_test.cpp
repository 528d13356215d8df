// Image buffer: construction, clipping of blits, clearing and 1-bit expansion.
#include "gfx2d/image.h"

#include <gtest/gtest.h>

TEST(Image, FreshImageHasEmptyClipAndOwnsNothing) {
  Image image;
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_EQ(image.clip.right, -1.0f);
  EXPECT_EQ(image.clip.bottom, -1.0f);
  EXPECT_EQ(image.ownsPixels, 0);
}

TEST(Image, AllocateSetsPitchAndFullClip) {
  Image image;
  image.allocate(640, 320);
  ASSERT_NE(image.pixels, nullptr);
  EXPECT_EQ(image.pitch, 2560);
  EXPECT_EQ(image.clip.right, 639.0f);
  EXPECT_EQ(image.clip.bottom, 319.0f);
  // The slack after the last row is part of the buffer (ASan would catch a short allocation).
  image.pixels[640 * 320 + kImageSlackPixels - 1] = 0;
  image.release();
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_EQ(image.width, 0);
  EXPECT_EQ(image.clip.right, 639.0f);  // release leaves the clip alone
}

TEST(Image, WrapBorrows) {
  uint32_t memory[6] = {};
  {
    Image image;
    image.wrap(3, 2, 12, memory);
    EXPECT_EQ(image.ownsPixels, 0);
    EXPECT_EQ(image.clip.right, 2.0f);
  }  // destructor must not free the borrowed memory
  memory[0] = 1;
  EXPECT_EQ(memory[0], 1u);
}

// The operations step rows by width, so memory with padded rows would be drawn askew: refused.
TEST(ImageDeathTest, WrapRefusesAPaddedPitch) {
  uint32_t memory[8] = {};
  Image image;
  EXPECT_EXIT(image.wrap(3, 2, 16, memory), testing::ExitedWithCode(1),
              "velmora: an image's rows cannot be padded");
}

struct ClipCase {
  int sx, sy, dx, dy, w, h;
  bool result;
  int esx, esy, edx, edy, ew, eh;
};

TEST(Image, ClipBlitCases) {
  const ClipCase cases[] = {
      // Destination left of the picture by more than the width: nothing left.
      {0, 0, -20, 0, 10, 5, false, 20, 0, 0, 0, -10, 5},
      // Source starts at -5: copy starts at source 0, destination 15, five narrower.
      {-5, 0, 10, 0, 30, 5, true, 0, 0, 15, 0, 25, 5},
      // Fully inside.
      {1, 2, 3, 4, 10, 10, true, 1, 2, 3, 4, 10, 10},
      // Clipped on every destination edge, then by the source.
      {0, 0, -2, -3, 200, 200, true, 2, 3, 0, 0, 98, 50},
      // Source wider than its extent.
      {90, 0, 0, 0, 50, 10, true, 90, 0, 0, 0, 10, 10},
      // Bottom-right overflow of the destination.
      {0, 0, 95, 45, 10, 10, true, 0, 0, 95, 45, 5, 5},
      // Source rows above the source: destination moves down, height shrinks.
      {0, -4, 0, 0, 10, 10, true, 0, 0, 0, 4, 10, 6},
  };
  for (const ClipCase& c : cases) {
    int sx = c.sx, sy = c.sy, dx = c.dx, dy = c.dy, w = c.w, h = c.h;
    bool r = clipBlit(sx, sy, dx, dy, w, h, 100, 100, 100, 50);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(sx, c.esx);
    EXPECT_EQ(sy, c.esy);
    EXPECT_EQ(dx, c.edx);
    EXPECT_EQ(dy, c.edy);
    EXPECT_EQ(w, c.ew);
    EXPECT_EQ(h, c.eh);
  }
}

TEST(Image, ClearSetsEveryPixelOfOddSizes) {
  for (int w : {1, 3, 7, 13, 640}) {
    Image image;
    image.allocate(w, 3);
    for (int i = 0; i < w * 3 + kImageSlackPixels; ++i) image.pixels[i] = 0xDEADBEEF;
    clearImage(&image, 0x00123456);
    for (int i = 0; i < w * 3; ++i) ASSERT_EQ(image.pixels[i], 0x00123456u) << w << " " << i;
    EXPECT_EQ(image.pixels[w * 3], 0xDEADBEEFu);  // no store past the last pixel
  }
}

TEST(Image, ExpandBitmapLeastSignificantBitFirst) {
  const uint8_t bits[2] = {0x01, 0x80};
  Image image;
  expandBitmap(&image, bits, 16, 1);
  EXPECT_EQ(image.ownsPixels, 1);
  EXPECT_EQ(image.pitch, 64);
  EXPECT_EQ(image.clip.right, 15.0f);
  for (int x = 0; x < 16; ++x)
    EXPECT_EQ(image.pixels[x], (x == 0 || x == 15) ? 0x00FFFFFFu : 0u) << x;
}
