// Antialiased lines: exact pixel values, clipping, direction and the partner pixel.
#include "gfx2d/line.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kBackground = 0x00102030;
constexpr uint32_t kColour = 0x00406080;

// Each channel less one level (0 stays 0): what a weight of 32767/32768 leaves.
uint32_t lessOne(uint32_t p) {
  uint32_t out = 0;
  for (int b = 0; b < 3; ++b) {
    uint32_t c = (p >> (8 * b)) & 0xFF;
    out |= (c ? c - 1 : 0) << (8 * b);
  }
  return out;
}

struct Canvas {
  Image image;
  Canvas(int w, int h) {
    image.allocate(w, h);
    for (int i = 0; i < w * h + kImageSlackPixels; ++i) image.pixels[i] = kBackground;
  }
  uint32_t at(int x, int y) const { return image.pixels[y * image.width + x]; }
  // Every pixel (the slack included) equals kBackground except those listed.
  void expectOnly(const std::map<std::pair<int, int>, uint32_t>& changed) const {
    int count = image.width * image.height + kImageSlackPixels;
    for (int i = 0; i < count; ++i) {
      int x = i % image.width, y = i / image.width;
      auto it = changed.find({x, y});
      uint32_t expected = it == changed.end() ? kBackground : it->second;
      ASSERT_EQ(image.pixels[i], expected) << "pixel " << x << "," << y;
    }
  }
};

}  // namespace

// Lines on whole rows and columns: which pixels of the run they draw, each with its full-weight
// partner below (mostly horizontal) or to the right (mostly vertical) left one level darker.
TEST(DrawLine, AxisLinesDrawTheirRunAndPartners) {
  struct Case {
    const char* what;
    float x0, y0, x1, y1;
    int first, last;  // the run of columns (on row 5) or rows (in column 10) drawn
    bool vertical;
  } cases[] = {
      {"left to right: up to but not the far end", 10, 5, 20, 5, 10, 19, false},
      {"right to left: from the start column", 20, 5, 10, 5, 11, 20, false},
      {"vertical: both end rows", 10, 5, 10, 15, 5, 15, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas canvas(32, 20);
    drawLine(&canvas.image, c.x0, c.y0, c.x1, c.y1, kColour);
    std::map<std::pair<int, int>, uint32_t> changed;
    for (int i = c.first; i <= c.last; ++i) {
      changed[c.vertical ? std::make_pair(10, i) : std::make_pair(i, 5)] = lessOne(kColour);
      changed[c.vertical ? std::make_pair(11, i) : std::make_pair(i, 6)] = lessOne(kBackground);
    }
    canvas.expectOnly(changed);
  }
}

TEST(DrawLine, HalfPixelRowSplitsTheColour) {
  Canvas canvas(32, 12);
  for (int i = 0; i < 32 * 12; ++i) canvas.image.pixels[i] = 0;
  drawLine(&canvas.image, 10.0f, 5.5f, 20.0f, 5.5f, 0x00C86432);
  for (int x = 10; x < 20; ++x) {
    // f = 16384: (2c * 16383) >> 16 above, (2c * 16384) >> 16 below.
    EXPECT_EQ(canvas.at(x, 5), 0x00633118u) << x;
    EXPECT_EQ(canvas.at(x, 6), 0x00643219u) << x;
  }
  EXPECT_EQ(canvas.at(20, 5), 0u);
  EXPECT_EQ(canvas.at(9, 6), 0u);
}

TEST(DrawLine, ZeroLengthIsOnePairSplitAcrossColumns) {
  Canvas canvas(16, 8);
  for (int i = 0; i < 16 * 8; ++i) canvas.image.pixels[i] = 0;
  drawLine(&canvas.image, 7.25f, 3.0f, 7.25f, 3.0f, 0x00FFFFFF);
  // f = 8192: the pixel keeps (510 * 24575) >> 16 = 191, the partner (510 * 8192) >> 16 = 63.
  for (int i = 0; i < 16 * 8; ++i) {
    uint32_t expected = i == 3 * 16 + 7 ? 0x00BFBFBFu : i == 3 * 16 + 8 ? 0x003F3F3Fu : 0u;
    ASSERT_EQ(canvas.image.pixels[i], expected) << i;
  }
}

TEST(DrawLine, LinesOutsideTheClipDrawNothing) {
  const float lines[][4] = {
      {-10.0f, 1.0f, -2.0f, 8.0f},   // both ends left
      {40.0f, 1.0f, 35.0f, 8.0f},    // both ends right
      {3.0f, -9.0f, 20.0f, -1.0f},   // above
      {3.0f, 13.0f, 20.0f, 19.0f},   // below
      {-5.0f, 4.0f, 4.0f, -5.0f},    // passes just outside the top-left corner
  };
  for (const auto& l : lines) {
    Canvas canvas(32, 12);
    drawLine(&canvas.image, l[0], l[1], l[2], l[3], kColour);
    canvas.expectOnly({});
  }
}

// Converted to integers, these would be undefined (the sanitizer build stops on it); they are
// refused instead, as the colour code refuses out-of-range fades.
TEST(DrawLine, NonFiniteOrUncuttableEndPointsDrawNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float lines[][4] = {
      {nan, 5.0f, 20.0f, 5.0f},   {5.0f, nan, 20.0f, 6.0f},   {5.0f, 5.0f, nan, nan},
      {-inf, 5.0f, 20.0f, 5.0f},  {5.0f, 5.0f, 20.0f, inf},   {inf, -inf, -inf, inf},
  };
  for (const auto& l : lines) {
    Canvas canvas(32, 12);
    drawLine(&canvas.image, l[0], l[1], l[2], l[3], kColour);
    canvas.expectOnly({});
  }
  // Far but finite end points are still cut and drawn, even where the slope overflows.
  for (float far : {1e20f, 3e38f}) {
    Canvas canvas(32, 12);
    drawLine(&canvas.image, -far, 5.0f, far, 5.0f, kColour);
    EXPECT_EQ(canvas.at(10, 5), lessOne(kColour)) << far;
  }
}

TEST(DrawLine, CutAtTheClipCornerInOrder) {
  // From (-5, -5) to (5, 5): the left cut moves the start to (0, 0); a diagonal counts as vertical,
  // so rows 0..5 are drawn with column = row.
  Canvas canvas(20, 10);
  drawLine(&canvas.image, -5.0f, -5.0f, 5.0f, 5.0f, kColour);
  std::map<std::pair<int, int>, uint32_t> changed;
  for (int i = 0; i <= 5; ++i) {
    changed[{i, i}] = lessOne(kColour);
    changed[{i + 1, i}] = lessOne(kBackground);
  }
  canvas.expectOnly(changed);
}

TEST(DrawLine, PartnerRightOfTheLastColumnIsTheNextRowsFirstPixel) {
  // (15, 5) to (25, 15) is cut at the right edge to (19, 9): the partners of column 19 are the
  // first pixels of the next rows, and the last one lies in the slack.
  Canvas canvas(20, 10);
  drawLine(&canvas.image, 15.0f, 5.0f, 25.0f, 15.0f, kColour);
  std::map<std::pair<int, int>, uint32_t> changed;
  for (int y = 5; y <= 9; ++y) {
    int x = 15 + (y - 5);
    changed[{x, y}] = lessOne(kColour);
    if (x + 1 < 20) changed[{x + 1, y}] = lessOne(kBackground);
  }
  changed[{0, 10}] = lessOne(kBackground);  // partner of (19, 9), pixel 200: slack
  canvas.expectOnly(changed);
}

TEST(DrawLine, BottomUpEqualsTopDown) {
  const float lines[][4] = {
      {3.2f, 4.7f, 30.1f, 17.9f}, {30.5f, 1.25f, 2.0f, 18.0f}, {5.5f, 0.0f, 9.75f, 19.5f},
      {-4.0f, 3.0f, 40.0f, 9.0f},
  };
  for (const auto& l : lines) {
    Canvas a(32, 20), b(32, 20);
    drawLine(&a.image, l[0], l[1], l[2], l[3], kColour);
    drawLine(&b.image, l[2], l[3], l[0], l[1], kColour);
    for (int i = 0; i < 32 * 20 + kImageSlackPixels; ++i)
      ASSERT_EQ(a.image.pixels[i], b.image.pixels[i]) << i;
  }
}

TEST(DrawLine, MostlyHorizontalDescentFollowsTheFixedPointRow) {
  // From (0, 0) to (8, 2): step = 2 * 32768 / 8 = 8192, so column x sits at row (8192 x) >> 15
  // with fraction (8192 x) & 32767.
  Canvas canvas(16, 8);
  for (int i = 0; i < 16 * 8 + kImageSlackPixels; ++i) canvas.image.pixels[i] = 0;
  drawLine(&canvas.image, 0.0f, 0.0f, 8.0f, 2.0f, 0x00FFFFFF);
  for (int x = 0; x < 8; ++x) {
    int yf = 8192 * x, row = yf >> 15, f = yf & 0x7FFF;
    uint32_t near = uint32_t((510 * (32767 - f)) >> 16), far = uint32_t((510 * f) >> 16);
    EXPECT_EQ(canvas.at(x, row), near * 0x00010101u) << x;
    EXPECT_EQ(canvas.at(x, row + 1), far * 0x00010101u) << x;
  }
  EXPECT_EQ(canvas.at(8, 2), 0u);
}
