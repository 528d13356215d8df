// Additive blits and the constant-colour add: saturation, weights, the fourth byte and clipping.
#include "gfx2d/blit.h"

#include <gtest/gtest.h>

// A w x h image with every pixel set to value.
static void makeFilled(Image* image, int w, int h, uint32_t value) {
  image->allocate(w, h);
  clearImage(image, value);
}

struct PixelSum {
  uint32_t dst, src, expected;
};

TEST(BlitAdd, SaturatesEveryByte) {
  const PixelSum cases[] = {
      {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF},  // white onto white stays white
      {0x00808080, 0x00808080, 0x00FFFFFF},  // 128 + 128 gives 255
      {0x00102030, 0x00010203, 0x00112233},
      {0x01F00010, 0x10200010, 0x11FF0020},  // the fourth byte adds too
  };
  for (const PixelSum& c : cases) {
    Image src, dst;
    makeFilled(&src, 5, 3, c.src);
    makeFilled(&dst, 5, 3, c.dst);
    blitAdd(&src, &dst, 0, 0, 0, 0, 5, 3);
    for (int i = 0; i < 15; ++i) ASSERT_EQ(dst.pixels[i], c.expected) << std::hex << c.src;
  }
}

struct ScaledCase {
  uint32_t dst, src;
  float factor;
  uint32_t expected;
};

TEST(BlitAddScaled, WeightsColourChannelsAndKeepsFourthByte) {
  const ScaledCase cases[] = {
      {0x00000000, 0x00FFFFFF, 1.0f, 0x00FEFEFE},   // factor 1: 255 becomes 254
      {0x00123456, 0x00FFFFFF, 0.0f, 0x00123456},   // factor 0: unchanged
      {0x000A0A0A, 0x00C8C8C8, 0.5f, 0x006D6D6D},   // 10 + ((400 * 16383) >> 16) = 10 + 99
      {0x00FF6400, 0x000AFF00, -1.0f, 0x00F50000},  // subtracts, saturating at 0
      {0x7F000000, 0x55808080, 1.0f, 0x7F7F7F7F},   // fourth byte of dst kept, of src ignored
      {0x00F0F0F0, 0x00808080, 1.0f, 0x00FFFFFF},   // saturates at 255
      {0x00000000, 0x00FFFFFF, 3.0f, 0x00FEFEFE},   // out-of-range weights act as 1
  };
  for (const ScaledCase& c : cases) {
    Image src, dst;
    makeFilled(&src, 7, 2, c.src);
    makeFilled(&dst, 7, 2, c.dst);
    blitAddScaled(&src, &dst, 0, 0, 0, 0, 7, 2, c.factor);
    for (int i = 0; i < 14; ++i) ASSERT_EQ(dst.pixels[i], c.expected) << c.factor;
  }
}

TEST(AddColour, SaturatesEveryByteOfEveryPixel) {
  Image image;
  makeFilled(&image, 9, 3, 0x01805010);
  addColour(&image, 0x00806070);
  for (int i = 0; i < 27; ++i) ASSERT_EQ(image.pixels[i], 0x01FFB080u);
}

struct ClippedBlit {
  int sx, sy, dx, dy, w, h;
  // The rectangle actually copied: destination corner, size, source corner.
  int cdx, cdy, cw, ch, csx, csy;
};

// Both blits copy exactly the overlap that clipBlit leaves, shifted as it says, and nothing else.
TEST(BlitAdd, CopiesOnlyTheClippedOverlap) {
  const ClippedBlit cases[] = {
      {0, 0, 0, 0, 4, 4, 0, 0, 4, 4, 0, 0},        // whole source
      {-1, 0, 0, 0, 3, 2, 1, 0, 2, 2, 0, 0},       // source starts left of the source
      {0, -2, 1, 1, 4, 4, 1, 3, 4, 2, 0, 0},       // source starts above the source
      {1, 1, -2, 0, 3, 3, 0, 0, 1, 3, 3, 1},       // destination starts left of the target
      {0, 0, 4, 3, 4, 4, 4, 3, 2, 2, 0, 0},        // destination runs off the bottom right
      {2, 0, 0, 0, 10, 10, 0, 0, 2, 4, 2, 0},      // source wider than its extent
      {0, 0, 6, 0, 4, 4, 0, 0, 0, 0, 0, 0},        // entirely right of the target
      {0, 0, -4, 0, 4, 4, 0, 0, 0, 0, 0, 0},       // entirely left of the target
  };
  for (int scaled = 0; scaled < 2; ++scaled) {
    for (const ClippedBlit& c : cases) {
      Image src, dst;
      src.allocate(4, 4);
      for (int i = 0; i < 16; ++i) src.pixels[i] = 0x00010101u * uint32_t(10 + i);
      makeFilled(&dst, 6, 5, 0);
      if (scaled)
        blitAddScaled(&src, &dst, c.sx, c.sy, c.dx, c.dy, c.w, c.h, 1.0f);
      else
        blitAdd(&src, &dst, c.sx, c.sy, c.dx, c.dy, c.w, c.h);
      for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
          uint32_t expected = 0;
          if (x >= c.cdx && x < c.cdx + c.cw && y >= c.cdy && y < c.cdy + c.ch) {
            uint32_t s = uint32_t(10 + (y - c.cdy + c.csy) * 4 + (x - c.cdx + c.csx));
            expected = 0x00010101u * (scaled ? s - 1 : s);  // factor 1 drops a level
          }
          ASSERT_EQ(dst.pixels[y * 6 + x], expected)
              << "case sx=" << c.sx << " sy=" << c.sy << " dx=" << c.dx << " dy=" << c.dy
              << " at " << x << "," << y << (scaled ? " scaled" : "");
        }
      }
    }
  }
}
