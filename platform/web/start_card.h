// The still card the page shows before the demo starts: the logo, the title and how to start.
#pragma once

#include "gfx2d/image.h"

// Draws the card into screen, a 640 x 480 image, with a font cut from the embedded glyph sheet.
void drawStartCard(Image* screen);
