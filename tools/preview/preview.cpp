// Writes the embedded assets as PNGs for a person to look at: the expanded glyph sheet, the logo,
// the opening picture's logo and title at rest, and every text image as the scenes make it (drawn,
// then blurred into its glow).
//
//   velmora-asset-preview DIRECTORY

#include <cstdio>
#include <string>
#include <vector>

#include "assets/embedded.h"
#include "assets/texts.h"
#include "capture/png_writer.h"
#include "gfx2d/blit.h"
#include "gfx2d/blur.h"
#include "gfx2d/font.h"
#include "gfx2d/image.h"
#include "scenes/opening.h"

namespace {

bool writePng(const Image& image, const std::string& path) {
  char error[512];
  bool written = writePngPicture(path.c_str(), image.pixels, image.width, image.height,
                                 image.pitch, error, sizeof error);
  if (!written) std::fprintf(stderr, "%s\n", error);
  return written;
}

// The text image recipe of the scenes: drawn with the font, then softened into a glow.
void makeSceneText(const Font& font, Image* image, const char* text, uint32_t colour, int spacing) {
  makeTextImage(font, image, text, colour, spacing);
  blurImage(image, 0, 0.8f, 0.8f, 0.8f);
}

// Adds a whole image at full weight, as the scenes do once a text has faded in.
void addOnto(Image* dst, int x, int y, const Image& src) {
  blitAddScaled(&src, dst, 0, 0, x, y, src.width, src.height, 1.0f);
}

struct PreviewText {
  const char* name;
  const char* text;
  uint32_t colour;
  int spacing;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  std::string dir = std::string(argv[1]) + "/";
  bool ok = true;

  Image sheet;
  expandBitmap(&sheet, glyphSheetBits, kGlyphSheetWidth, kGlyphSheetHeight);
  ok &= writePng(sheet, dir + "glyph-sheet.png");
  Font font;
  font.build(sheet);

  Image logo;
  expandBitmap(&logo, logoBitmap, kLogoWidth, kLogoHeight);
  ok &= writePng(logo, dir + "logo.png");

  // Every text the scenes draw, in the colours they draw it.
  std::vector<PreviewText> texts;
  texts.push_back({"title", titleText, 0xFFFFFF, 25});
  for (int i = 0; i < kWorldTextCount; ++i) texts.push_back({"world", worldTexts[i], 0xFFFFFF, 0});
  for (int i = 0; i < kStoryTextCount; ++i) texts.push_back({"story", storyTexts[i], 0xFFFFFF, 0});
  const uint32_t creditColours[kCreditTextCount] = {0xFFFFFF, 0xFFFFFF, 0xA0A0A0, 0xE0E0E0,
                                                    0xE0E0E0, 0xE0E0E0, 0xE0E0E0, 0x70B0FF};
  for (int i = 0; i < kCreditTextCount; ++i)
    texts.push_back({"credit", creditTexts[i], creditColours[i], 0});
  for (int i = 0; i < kRelationTextCount; ++i)
    texts.push_back({"relation", relationTexts[i], 0xFFFFFF, 0});
  for (int i = 0; i < kGreetingTextCount; ++i)
    texts.push_back({"greeting", greetingTexts[i], 0xFFFFFF, 0});

  std::vector<Image> images(texts.size());
  int sheetHeight = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    makeSceneText(font, &images[i], texts[i].text, texts[i].colour, texts[i].spacing);
    std::printf("%-9s %3d x %2d  \"%s\"\n", texts[i].name, images[i].width, images[i].height,
                texts[i].text);
    sheetHeight += images[i].height;
  }

  // All text images stacked on one black page, 640 wide like the picture.
  Image page;
  page.allocate(640, sheetHeight);
  clearImage(&page, 0);
  for (size_t i = 0, y = 0; i < images.size(); y += images[i].height, ++i)
    addOnto(&page, 8, int(y), images[i]);
  ok &= writePng(page, dir + "texts.png");

  // The opening picture once everything has arrived: the three logo strips at rest, the title
  // centred under them.
  Image opening;
  opening.allocate(640, 320);
  clearImage(&opening, 0);
  for (const LogoStrip& strip : {kLeftStrip, kRightStrip, kMiddleStrip})
    blitAdd(&logo, &opening, strip.sourceX, 0, strip.restX, kLogoStripY, strip.width, kLogoHeight);
  addOnto(&opening, (opening.width - images[0].width) / 2, kTitleY, images[0]);
  ok &= writePng(opening, dir + "opening.png");

  // The greetings in their two columns, as the dented-ball scene lays them out.
  Image greetings;
  greetings.allocate(640, 320);
  clearImage(&greetings, 0x002200);
  size_t firstGreeting = images.size() - kGreetingTextCount;
  for (int m = 0; m < 5; ++m) {
    addOnto(&greetings, 10, 16 + 64 * m, images[firstGreeting + 2 * m]);
    addOnto(&greetings, 150, 16 + 64 * m, images[firstGreeting + 2 * m + 1]);
  }
  ok &= writePng(greetings, dir + "greetings.png");
  return ok ? 0 : 1;
}
