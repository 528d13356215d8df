// The embedded assets: generators reproduce the committed bytes, the logo keeps its layout, and the
// text tables hold what the scenes expect.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/embedded.h"
#include "assets/texts.h"
#include "gfx2d/font.h"
#include "gfx2d/image.h"

namespace {

std::vector<unsigned char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Runs a generator into a fresh file in the build folder and returns what it wrote.
std::vector<unsigned char> regenerate(const std::string& command, const std::string& name) {
  std::string out = std::string(VELMORA_BINARY_DIR) + "/regenerated-" + name;
  std::remove(out.c_str());
  int status = std::system((command + " '" + out + "'").c_str());
  EXPECT_EQ(status, 0) << command;
  return readFile(out);
}

void expectSameAsCommitted(const std::vector<unsigned char>& generated, const char* asset,
                           const unsigned char* embedded, unsigned long embeddedSize) {
  std::vector<unsigned char> committed = readFile(std::string(VELMORA_SOURCE_DIR) + "/" + asset);
  ASSERT_FALSE(committed.empty()) << asset;
  EXPECT_TRUE(generated == committed) << asset << " differs from what its generator makes";
  ASSERT_EQ(embeddedSize, committed.size());
  EXPECT_EQ(std::memcmp(embedded, committed.data(), embeddedSize), 0) << asset << " not embedded";
}

bool logoInk(int x, int y) {
  int n = y * 496 + x;
  return (logoBitmap[n / 8] >> (n % 8)) & 1;
}

}  // namespace

#if defined(VELMORA_GLYPHSHEET_TOOL)
TEST(Assets, GlyphSheetIsWhatItsGeneratorMakes) {
  std::vector<unsigned char> sheet = regenerate(
      std::string("'") + VELMORA_GLYPHSHEET_TOOL + "' '" + VELMORA_GLYPH_FONT + "'", "glyphs.bin");
  EXPECT_EQ(sheet.size(), 64u * 289);  // every row the driver expands, the last one included
  expectSameAsCommitted(sheet, "assets/glyphs.bin", glyphSheetBits, glyphSheetBitsSize);
}
#endif

TEST(Assets, LogoIsWhatItsGeneratorMakes) {
  std::vector<unsigned char> logo = regenerate(std::string("'") + VELMORA_LOGO_TOOL + "'", "logo.bin");
  EXPECT_EQ(logo.size(), 8866u);
  expectSameAsCommitted(logo, "assets/logo.bin", logoBitmap, logoBitmapSize);
}

// The Windows icon is made from the committed logo; the Windows build embeds the file as it is.
TEST(Assets, IconIsWhatItsGeneratorMakesFromTheLogo) {
  std::vector<unsigned char> icon = regenerate(std::string("'") + VELMORA_ICON_TOOL + "' '" +
                                                   VELMORA_SOURCE_DIR + "/assets/logo.bin'",
                                               "velmora.ico");
  std::vector<unsigned char> committed =
      readFile(std::string(VELMORA_SOURCE_DIR) + "/assets/velmora.ico");
  ASSERT_FALSE(committed.empty());
  EXPECT_TRUE(icon == committed) << "assets/velmora.ico differs from what its generator makes";
}

TEST(Assets, LogoInkStaysInItsGlyphColumnsAndRows) {
  ASSERT_EQ(logoBitmapSize, 62ul * 143);
  // Glyph column spans; everything between and around them is blank, so the strip cuts at
  // columns 110 and 380 fall on blank columns.
  const int spans[5][2] = {{7, 101}, {119, 220}, {240, 341}, {359, 373}, {391, 485}};
  std::vector<int> inkInColumn(496, 0);
  int top = 143, bottom = -1;
  for (int y = 0; y < 143; ++y)
    for (int x = 0; x < 496; ++x)
      if (logoInk(x, y)) {
        ++inkInColumn[x];
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_EQ(top, 12);
  EXPECT_EQ(bottom, 133);
  for (int x = 0; x < 496; ++x) {
    bool inGlyph = false;
    for (const auto& s : spans) inGlyph |= x >= s[0] && x <= s[1];
    if (!inGlyph) {
      EXPECT_EQ(inkInColumn[x], 0) << "column " << x;
    }
  }
  for (const auto& s : spans) {  // every glyph has ink
    int ink = 0;
    for (int x = s[0]; x <= s[1]; ++x) ink += inkInColumn[x];
    EXPECT_GT(ink, 0) << "glyph at " << s[0];
  }
  // The two middle glyphs both lie in columns 119 to 341, with blank columns between them.
  EXPECT_EQ(inkInColumn[230], 0);
}

TEST(Assets, TextTablesHoldTheScenesTexts) {
  EXPECT_STREQ(titleText, "[velmora-trax00]");
  EXPECT_STREQ(worldTexts[0], worldTexts[3]);
  EXPECT_STREQ(worldTexts[5], "too complex to be denied");
  EXPECT_STREQ(storyTexts[2], "but fortunatly...");
  EXPECT_STREQ(creditTexts[1], "among elite people");
  EXPECT_STREQ(relationTexts[0], "relations of love");

  auto isHandle = [](const char* s) {
    for (const char* p = s; *p; ++p)
      if (!std::islower(static_cast<unsigned char>(*p)) && !std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    return *s != '\0';
  };
  for (int i = 2; i < kCreditTextCount; ++i) EXPECT_TRUE(isHandle(creditTexts[i])) << creditTexts[i];
  for (int i = 1; i < kRelationTextCount; ++i) {
    std::string line = relationTexts[i];
    size_t join = line.find(" & ");
    ASSERT_NE(join, std::string::npos) << line;
    EXPECT_TRUE(isHandle(line.substr(0, join).c_str())) << line;
    EXPECT_TRUE(isHandle(line.substr(join + 3).c_str())) << line;
  }
  int withDigits = 0;
  for (const char* g : greetingTexts) {
    size_t n = std::strlen(g);
    EXPECT_GE(n, 3u) << g;
    EXPECT_LE(n, 9u) << g;
    EXPECT_TRUE(isHandle(g)) << g;
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(g[0]))) << g;
    bool digits = false;
    for (const char* p = g; *p; ++p) digits |= std::isdigit(static_cast<unsigned char>(*p)) != 0;
    withDigits += digits;
  }
  EXPECT_EQ(withDigits, 1);
}

// The layouts the scenes use must fit with the real font: the title with its spacing within the
// picture, the left greeting column clear of the right one 140 pixels on.
TEST(Assets, TextsFitTheirPlacesWithTheEmbeddedFont) {
  Image sheet;
  expandBitmap(&sheet, glyphSheetBits, 512, 289);
  Font font;
  font.build(sheet);
  EXPECT_LE(font.textWidth(titleText) + 25 * (int(std::strlen(titleText)) - 1), 640);
  for (const char* t : worldTexts) EXPECT_LE(font.textWidth(t), 640) << t;
  for (const char* t : storyTexts) EXPECT_LE(font.textWidth(t), 640) << t;
  for (const char* t : relationTexts) EXPECT_LE(font.textWidth(t), 640) << t;
  for (int i = 0; i < kGreetingTextCount; i += 2)
    EXPECT_LT(font.textWidth(greetingTexts[i]), 140) << greetingTexts[i];
}
