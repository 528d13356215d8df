// The still card the page shows before the demo starts: the logo, the title and how to start.
#pragma once

#include "gfx2d/image.h"

// How the viewer starts the demo: a tap on a touch screen, else a click or a key.
const char* startCardPrompt(bool touchScreen);
// The music title the card shows, for the page to read out with the prompt.
const char* startCardTitle();

// Draws the card into screen, a 640 x 480 image, with a font cut from the embedded glyph sheet.
void drawStartCard(Image* screen, const char* prompt);
