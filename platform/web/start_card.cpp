// The start card: the embedded logo and the music title in white, the prompt below them in grey.
#include "platform/web/start_card.h"

#include "assets/embedded.h"
#include "assets/texts.h"
#include "gfx2d/blit.h"
#include "gfx2d/blur.h"
#include "gfx2d/font.h"

namespace {

constexpr int32_t kLogoY = 110;
constexpr int32_t kTitleY = 280;
constexpr int32_t kPromptY = 360;
constexpr int kTitleSpacing = 25;
constexpr int kPromptSpacing = 2;
constexpr uint32_t kPromptColour = 0x808080;

// Adds image centred across the screen with its top at y.
void blitCentred(const Image& image, Image* screen, int32_t y, float weight) {
  blitAddScaled(&image, screen, 0, 0, (screen->width - image.width) / 2, y, image.width,
                image.height, weight);
}

}  // namespace

const char* startCardPrompt(bool touchScreen) {
  return touchScreen ? "tap to start" : "click or press a key to start";
}

const char* startCardTitle() { return titleText; }

void drawStartCard(Image* screen, const char* prompt) {
  clearImage(screen, 0);
  Image sheet;
  expandBitmap(&sheet, glyphSheetBits, kGlyphSheetWidth, kGlyphSheetHeight);
  Font font;
  font.build(sheet);

  Image logo;
  expandBitmap(&logo, logoBitmap, kLogoWidth, kLogoHeight);
  blitCentred(logo, screen, kLogoY, 1.0f);

  // The title as the opening scene shows it: white text, softened by the same blur.
  Image text;
  makeTextImage(font, &text, titleText, 0xFFFFFF, kTitleSpacing);
  blurImage(&text, 0.0f, 0.8f, 0.8f, 0.8f);
  blitCentred(text, screen, kTitleY, 1.0f);
  text.release();

  makeTextImage(font, &text, prompt, kPromptColour, kPromptSpacing);
  blitCentred(text, screen, kPromptY, 1.0f);
}
