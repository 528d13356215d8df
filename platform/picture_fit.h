// Where the picture goes on a display of any size: as large as fits with its aspect kept, at a
// whole-number scale when one comes close enough, centred.
#pragma once

#include <cstdint>

struct DisplayRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The picture's rectangle on a displayWidth x displayHeight display, in the display's pixels. It
// is the largest pictureWidth : pictureHeight rectangle that fits, unless a whole-number multiple
// of the picture reaches at least 90 % of that width: then the largest such multiple, so that
// every picture pixel is a square block of display pixels. Empty for an empty display or picture.
DisplayRect fitPictureToDisplay(int32_t pictureWidth, int32_t pictureHeight, int32_t displayWidth,
                                int32_t displayHeight);
