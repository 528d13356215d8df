// Font: cutting the glyph sheet, measuring and drawing texts, and the glyph blend kernel.
#include "gfx2d/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "assets/embedded.h"
#include "gfx2d/kernels.h"

namespace {

constexpr int kSheetWidth = 512;
constexpr int kSheetHeight = 289;

// The embedded sheet, expanded and cut once for all tests.
struct RealFont {
  Image sheet;
  Font font;
  RealFont() {
    expandBitmap(&sheet, glyphSheetBits, kSheetWidth, kSheetHeight);
    font.build(sheet);
  }
};

const RealFont& realFont() {
  static RealFont* shared = new RealFont;  // lives to exit, like the demo's global font
  return *shared;
}

const GlyphEntry& glyphOf(const Font& font, char c) { return font.glyphs[c - 32]; }

uint8_t coverageAt(const Font& font, char c, int x, int y) {
  const GlyphEntry& g = glyphOf(font, c);
  return font.coverage[g.offset + y * g.width + x];
}

// A black image with a known pattern in the slack after its last row, to catch overruns.
struct Canvas {
  Image image;
  Canvas(int w, int h, uint32_t fill = 0) {
    image.allocate(w, h);
    clearImage(&image, fill);
    for (int i = 0; i < kImageSlackPixels; ++i) image.pixels[w * h + i] = 0xA5A5A5A5u;
  }
  uint32_t at(int x, int y) const { return image.pixels[y * image.width + x]; }
  bool slackIntact() const {
    for (int i = 0; i < kImageSlackPixels; ++i)
      if (image.pixels[image.width * image.height + i] != 0xA5A5A5A5u) return false;
    return true;
  }
};

}  // namespace

TEST(FontBuild, CutsAllGlyphsOfTheEmbeddedSheet) {
  const Font& font = realFont().font;
  const Image& sheet = realFont().sheet;
  ASSERT_EQ(font.glyphCount, 95);
  ASSERT_EQ(font.glyphHeight, 33);
  for (int i = 0; i < 95; ++i) {
    const GlyphEntry& g = font.glyphs[i];
    SCOPED_TRACE(std::string("character ") + char(32 + i));
    EXPECT_GE(g.width, 1);
    EXPECT_LE(g.width, 31);
    // Coverage round trip: the glyph's block is its sheet box, cell i of the 16 x 6 layout.
    int boxX = 1 + 32 * (i % 16), boxY = 1 + 48 * (i / 16);
    int mismatches = 0;
    for (int y = 0; y < 33; ++y)
      for (int x = 0; x < g.width; ++x)
        mismatches += font.coverage[g.offset + y * g.width + x] !=
                      uint8_t(sheet.pixels[(boxY + y) * kSheetWidth + boxX + x]);
    EXPECT_EQ(mismatches, 0);
    // The box ends at a white marker, so the cutter took the whole box.
    EXPECT_EQ(sheet.pixels[boxY * kSheetWidth + boxX + g.width], 0x00FFFFFFu);
  }
  // Blocks are packed one after another in character order.
  for (int i = 1; i < 95; ++i)
    EXPECT_EQ(font.glyphs[i].offset, font.glyphs[i - 1].offset + 33 * font.glyphs[i - 1].width);
  // The space is empty; a letter has ink.
  int spaceInk = 0, letterInk = 0;
  for (int y = 0; y < 33; ++y) {
    for (int x = 0; x < glyphOf(font, ' ').width; ++x) spaceInk += coverageAt(font, ' ', x, y);
    for (int x = 0; x < glyphOf(font, 'm').width; ++x) letterInk += coverageAt(font, 'm', x, y) != 0;
  }
  EXPECT_EQ(spaceInk, 0);
  EXPECT_GT(letterInk, 40);
}

// A hand-made sheet: green and white markers, boxes of coverage values, a line that stops early.
//   row 0 and column 0 are white; line 1 has boxes of widths 2 and 3 (height 2, fixed by column 1);
//   line 2 starts after a gap of white rows and has one box of width 1; the sheet then ends.
TEST(FontBuild, CutsAHandMadeSheetWithGreenMarkers) {
  const uint32_t W = 0x00FFFFFF, G = 0x0000FF00;
  // clang-format off
  std::vector<uint32_t> px = {
      W, W,  W,  W, W,  W,  W,  W, W,
      W, 10, 20, G, 30, 40, 50, G, G,
      W, 11, 21, W, 31, 41, 51, W, W,
      G, G,  G,  G, G,  G,  G,  G, G,
      W, W,  W,  W, W,  W,  W,  W, W,
      W, 99, W,  W, W,  W,  W,  W, W,
      W, 98, W,  W, W,  W,  W,  W, W,
  };
  // clang-format on
  Image sheet;
  sheet.wrap(9, 7, 36, px.data());
  Font font;
  EXPECT_TRUE(font.build(sheet));
  EXPECT_EQ(font.glyphHeight, 2);
  ASSERT_EQ(font.glyphCount, 3);
  EXPECT_EQ(font.glyphs[0].width, 2);
  EXPECT_EQ(font.glyphs[1].width, 3);
  EXPECT_EQ(font.glyphs[2].width, 1);
  const uint8_t expected[] = {10, 20, 11, 21, 30, 40, 50, 31, 41, 51, 99, 98};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(font.coverage[i], expected[i]) << i;
  EXPECT_EQ(font.glyphs[2].offset, 10);
  // A glyph slot the sheet did not fill draws nothing.
  Canvas canvas(8, 4);
  EXPECT_FALSE(font.drawGlyph(&canvas.image, char(32 + 3), 0, 0, 0xFFFFFF));
  EXPECT_TRUE(font.drawGlyph(&canvas.image, char(32 + 2), 0, 0, 0xFFFFFF));
  EXPECT_EQ(canvas.at(0, 0), 0x00626262u);  // (255 * 99) >> 8 = 98
}

TEST(FontMeasure, WidthIsTheWidestLineAndHeightCountsNewlines) {
  const Font& font = realFont().font;
  int a = glyphOf(font, 'a').width, b = glyphOf(font, 'b').width, c = glyphOf(font, 'c').width;
  int m = glyphOf(font, 'm').width;
  struct Case {
    const char* text;
    int width;
    int lines;
  };
  const Case cases[] = {
      {"", 0, 1},
      {"ab\nc", std::max(a + b, c), 2},
      {"c\nab", std::max(a + b, c), 2},
      {"ab\n", a + b, 2},
      {"\n\nm", m, 3},
      {"a\tb\x01", a + b, 1},       // control codes other than newline count 0
      {"a\x7f\xc3\xa9", a, 1},      // 127 and codes above have no glyph
  };
  for (const Case& k : cases) {
    EXPECT_EQ(font.textWidth(k.text), k.width) << k.text;
    EXPECT_EQ(font.textHeight(k.text), 33 * k.lines) << k.text;
  }
}

TEST(FontDraw, WhiteOnBlackGives254AndKeepsTheFourthByte) {
  const Font& font = realFont().font;
  Canvas canvas(40, 33, 0x7F000000u);
  ASSERT_TRUE(font.drawGlyph(&canvas.image, 'm', 0, 0, 0xFFFFFF));
  int full = 0;
  for (int y = 0; y < 33; ++y) {
    for (int x = 0; x < glyphOf(font, 'm').width; ++x) {
      uint8_t m = coverageAt(font, 'm', x, y);
      uint32_t expected = 0x7F000000u | (m == 255 ? 0xFEFEFEu : 0u);
      ASSERT_EQ(canvas.at(x, y), expected) << x << "," << y;
      full += m == 255;
    }
  }
  EXPECT_GT(full, 0);
  EXPECT_EQ(canvas.at(39, 0), 0x7F000000u);  // beyond the glyph nothing changes
}

TEST(FontDraw, ClipsToTheImageClipOnEverySide) {
  const Font& font = realFont().font;
  const GlyphEntry& g = glyphOf(font, 'w');
  struct Case {
    int x, y;
    bool drawn;
  };
  const int W = 30, H = 40;
  const Case cases[] = {
      {-5, 0, true},                  // drawn from its sixth column on, at the clip's left edge
      {3, -7, true},                  // from its eighth row on
      {W - 4, H - 20, true},          // four columns and twenty rows (ink from row 10) left
      {-g.width, 0, false},           // wholly left
      {W, 0, false},                  // wholly right
      {0, -33, false},                // wholly above
      {0, H, false},                  // wholly below
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "at " << k.x << "," << k.y);
    Canvas canvas(W, H);
    EXPECT_EQ(font.drawGlyph(&canvas.image, 'w', k.x, k.y, 0xFFFFFF), k.drawn);
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        int gx = x - k.x, gy = y - k.y;
        bool inside = gx >= 0 && gx < g.width && gy >= 0 && gy < 33;
        uint32_t m = inside ? coverageAt(font, 'w', gx, gy) : 0;
        uint32_t v = (255 * m) >> 8;
        ASSERT_EQ(canvas.at(x, y), v * 0x010101u) << x << "," << y;
      }
    }
    EXPECT_TRUE(canvas.slackIntact());
  }
}

TEST(FontDraw, RejectsCharactersWithoutAGlyph) {
  const Font& font = realFont().font;
  Canvas canvas(40, 40);
  for (char c : {'\0', '\n', char(31), char(127), char(0xC3)})
    EXPECT_FALSE(font.drawGlyph(&canvas.image, c, 0, 0, 0xFFFFFF)) << int(c);
  EXPECT_TRUE(font.drawGlyph(&canvas.image, '~', 0, 0, 0xFFFFFF));
}

TEST(FontDraw, TextAdvancesBySpacingAndRestartsLinesAtX) {
  const Font& font = realFont().font;
  // Each glyph lands where the pen says: compare against drawing it alone there.
  const char* text = "a b\nc\x01" "d";
  const int spacing = 3, x0 = 4, y0 = 2;
  Canvas canvas(120, 80);
  EXPECT_TRUE(font.drawText(&canvas.image, text, x0, y0, 0xFFFFFF, spacing));
  Canvas expected(120, 80);
  int pen = x0;
  for (char c : {'a', ' ', 'b'}) {
    font.drawGlyph(&expected.image, c, pen, y0, 0xFFFFFF);
    pen += glyphOf(font, c).width + spacing;  // the space advances too, by its width + spacing
  }
  pen = x0;
  for (char c : {'c', 'd'}) {  // the control code draws nothing and does not move the pen
    font.drawGlyph(&expected.image, c, pen, y0 + 33, 0xFFFFFF);
    pen += glyphOf(font, c).width + spacing;
  }
  EXPECT_EQ(std::memcmp(canvas.image.pixels, expected.image.pixels, 120 * 80 * 4), 0);
}

TEST(FontTextImage, SpacingWidensTheImageAndTheLastGlyphEndsAtItsEdge) {
  const Font& font = realFont().font;
  const char* text = "[trax]";
  Image image;
  ASSERT_TRUE(makeTextImage(font, &image, text, 0xFFFFFF, 25));
  EXPECT_EQ(image.width, font.textWidth(text) + 25 * 5);
  EXPECT_EQ(image.height, 33);
  // The last glyph occupies the image's last columns.
  const GlyphEntry& last = glyphOf(font, ']');
  int x0 = image.width - last.width;
  for (int y = 0; y < 33; ++y)
    for (int x = 0; x < last.width; ++x)
      ASSERT_EQ(image.pixels[y * image.width + x0 + x],
                ((255u * coverageAt(font, ']', x, y)) >> 8) * 0x010101u);

  Image twoLines;
  makeTextImage(font, &twoLines, "ab\n", 0x70B0FF, 0);
  EXPECT_EQ(twoLines.width, font.textWidth("ab"));  // the newline counts with no spacing
  EXPECT_EQ(twoLines.height, 66);
  bool tinted = false;
  for (int i = 0; i < twoLines.width * twoLines.height; ++i)
    tinted |= twoLines.pixels[i] == ((0x70u * 255 >> 8) << 16 | (0xB0u * 255 >> 8) << 8 | 0xFEu);
  EXPECT_TRUE(tinted);
}

TEST(CoverageBlend, FollowsTheFormulaChannelByChannel) {
  struct Case {
    uint32_t d, c;
    uint8_t m;
    uint32_t out;
  };
  const Case cases[] = {
      {0x00000000, 0x00FFFFFF, 255, 0x00FEFEFE},  // full ink: 255 becomes 254
      {0x00FFFFFF, 0x00000000, 0, 0x00FEFEFE},    // background scales by 255/256
      // red (200 * 127 >> 8) + (100 * 128 >> 8) = 99 + 50, green 49 + 25, blue 24 + 75
      {0x12C86432, 0x00643296, 128, 0x12954A63},
      {0xFF102030, 0x00FFFFFF, 1, 0xFF0F1F2F},    // each product shifted on its own: 15 + 0
  };
  for (const Case& k : cases) {
    uint32_t expected = k.out;
    uint32_t scalar = k.d, simd[4] = {k.d, k.d, k.d, k.d};
    uint8_t mask[4] = {k.m, k.m, k.m, k.m};
    coverageBlendRectScalar(&k.m, 1, k.c, &scalar, 4, 1, 1);
    pixelKernels().coverageBlendRect(mask, 4, k.c, simd, 16, 4, 1);
    EXPECT_EQ(scalar, expected);
    for (uint32_t v : simd) EXPECT_EQ(v, expected);
  }
}

#if defined(__SSE2__)
// Random masks, colours, destinations, sizes and offsets: the SIMD kernel must match the plain one
// bit for bit and touch nothing outside its rectangle.
TEST(CoverageBlend, Sse2MatchesScalarOnRandomRectangles) {
  std::mt19937 rng(1234);
  const int dstW = 48, dstH = 12, maskPitch = 40;
  std::vector<uint8_t> mask(maskPitch * dstH);
  std::vector<uint32_t> a(dstW * dstH), b(dstW * dstH);
  for (int run = 0; run < 2000; ++run) {
    for (auto& m : mask) {
      uint32_t r = rng();
      m = (r & 3) == 0 ? 0 : (r & 3) == 1 ? 255 : uint8_t(r >> 8);  // plenty of 0 and 255
    }
    for (int i = 0; i < dstW * dstH; ++i) a[i] = b[i] = rng();
    uint32_t colour = rng();
    int w = int(rng() % 37), h = int(rng() % 11);
    int x = int(rng() % (dstW - w + 1)), y = int(rng() % (dstH - h + 1));
    int mx = int(rng() % (maskPitch - w + 1));
    coverageBlendRectScalar(mask.data() + mx, maskPitch, colour, a.data() + y * dstW + x,
                            dstW * 4, w, h);
    coverageBlendRectSse2(mask.data() + mx, maskPitch, colour, b.data() + y * dstW + x, dstW * 4,
                          w, h);
    ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * 4), 0)
        << "run " << run << ": " << w << " x " << h << " at " << x << "," << y;
  }
}
#endif
