// Generates the 1-bit group logo: four letters and a separator, cut into horizontal bars.
//
//   velmora-logo OUTPUT.bin
//
// Each glyph is a solid shape tested at pixel centres; only the rows of the bars keep its ink. The
// bars thicken towards the bottom, so the letters seem lit from below and heavy on the ground.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 496;
constexpr int kHeight = 143;
constexpr int kTop = 12;      // first ink row
constexpr int kBottom = 133;  // last ink row
constexpr double kGlyphHeight = kBottom - kTop + 1;
constexpr double kStroke = 23;  // stem width
constexpr double kBar = 21;     // height of the horizontal strokes

// Bar heights from the top down, two blank rows after each but the last: 122 rows in all.
constexpr int kBars[] = {3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10};
constexpr int kBarGap = 2;

// The letters lean forward: the top row sits this many pixels right of the bottom row.
constexpr double kSlant = 14;

// A glyph's column span (inclusive) and its upright solid shape in glyph coordinates: x from 0 at
// the span's left edge, y from 0 at the top ink row, both at pixel centres, w the upright width.
struct Glyph {
  int left, right;
  bool (*inside)(double x, double y, double w);
};

// Inside a band of horizontal width `across` whose centre runs straight from (x0, 0) to (x1, h).
bool inDiagonal(double x, double y, double x0, double x1, double across) {
  double centre = x0 + (x1 - x0) * (y / kGlyphHeight);
  return std::fabs(x - centre) <= across / 2;
}

// Inside a rectangle with corners rounded to radius r.
bool inRoundRect(double x, double y, double x0, double y0, double x1, double y1, double r) {
  if (x < x0 || x > x1 || y < y0 || y > y1) return false;
  double cx = x < x0 + r ? x0 + r : x > x1 - r ? x1 - r : x;
  double cy = y < y0 + r ? y0 + r : y > y1 - r ? y1 - r : y;
  double dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= r * r;
}

// N: two stems and the falling diagonal between them; the stems' outer top and bottom corners are
// cut at 45 degrees.
bool insideN(double x, double y, double w) {
  double h = kGlyphHeight;
  double chamfer = 10;
  if (x + (h - y) < chamfer || (w - x) + y < chamfer) return false;
  if (x <= kStroke || x >= w - kStroke) return true;
  return inDiagonal(x, y, kStroke / 2 + 4, w - kStroke / 2 - 4, kStroke * 1.35);
}

// O: a rounded ring with a rounded counter.
bool insideO(double x, double y, double w) {
  double h = kGlyphHeight;
  return inRoundRect(x, y, 0, 0, w, h, 34) &&
         !inRoundRect(x, y, kStroke, kBar, w - kStroke, h - kBar, 14);
}

// X: two crossing diagonals, each foot cut flat.
bool insideX(double x, double y, double w) {
  double across = kStroke * 1.4;
  return inDiagonal(x, y, across / 2, w - across / 2, across) ||
         inDiagonal(x, y, w - across / 2, across / 2, across);
}

// The separator: a small dot floating at mid height, too narrow for the lean to be taken out of its
// span, so it leans on its own by the letters' slope (2 pixels over its 17 rows).
bool insideDot(double x, double y, double w) {
  double mid = kGlyphHeight / 2;
  if (std::fabs(y - mid) > 8.5) return false;
  double lean = 2 * (mid + 8.5 - y) / 17;
  return x >= lean && x <= w - 2 + lean;
}

// A: the O's rounded top on two square-footed stems, with a crossbar under a rounded counter.
bool insideA(double x, double y, double w) {
  double h = kGlyphHeight;
  double barTop = h * 0.52, barBottom = barTop + kBar * 0.85;
  if (!inRoundRect(x, y, 0, 0, w, h + 40, 34)) return false;
  if (inRoundRect(x, y, kStroke, kBar, w - kStroke, barTop, 14)) return false;
  return !(x > kStroke && x < w - kStroke && y > barBottom);
}

const Glyph kGlyphs[] = {
    {7, 101, insideN},
    {119, 220, insideO},
    {240, 341, insideX},
    {359, 373, insideDot},
    {391, 485, insideA},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.bin\n", argv[0]);
    return 2;
  }
  std::vector<uint8_t> inkRow(kHeight, 0);
  for (int y = kTop, bar = 0; bar < int(sizeof kBars / sizeof kBars[0]); ++bar) {
    for (int i = 0; i < kBars[bar]; ++i) inkRow[y++] = 1;
    y += kBarGap;
  }

  std::vector<uint8_t> bits(size_t(kWidth / 8) * kHeight, 0);
  for (const Glyph& glyph : kGlyphs) {
    // The lean is taken out of the span so that the slanted glyph still fills exactly its columns.
    double span = glyph.right - glyph.left + 1;
    double slant = span > 2 * kSlant ? kSlant : 0;
    double w = span - slant;
    for (int y = kTop; y <= kBottom; ++y) {
      if (!inkRow[y]) continue;
      for (int x = glyph.left; x <= glyph.right; ++x) {
        double gy = y - kTop + 0.5;
        double gx = x - glyph.left + 0.5 - slant * (1 - gy / kGlyphHeight);
        if (glyph.inside(gx, gy, w))
          bits[size_t(y) * (kWidth / 8) + x / 8] |= uint8_t(1 << (x % 8));
      }
    }
  }

  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(bits.data(), 1, bits.size(), out) != bits.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
