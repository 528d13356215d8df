// The recursive blur that softens text into a glow: a forward and a backward exponential pass.
#pragma once

#include "gfx2d/image.h"

// Coefficients come in the order fourth byte, red, green, blue, each in [0, 1] (clamped to it):
// 1 leaves the image almost unchanged, smaller values blur more. The filter state starts at the
// top-left pixel and runs on from line to line without a reset. Lines are limited to 1024 pixels:
// an image whose lines are longer is left unchanged. Not re-entrant (one global scratch line).

// Blurs along every row.
void blurRows(Image* image, float kTop, float kRed, float kGreen, float kBlue);
// Blurs along every column.
void blurColumns(Image* image, float kTop, float kRed, float kGreen, float kBlue);
// blurRows, then blurColumns with the same coefficients.
void blurImage(Image* image, float kTop, float kRed, float kGreen, float kBlue);
