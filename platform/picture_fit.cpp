// The picture's place on the display: integer arithmetic only, so every platform puts it on the
// same pixels.
#include "platform/picture_fit.h"

DisplayRect fitPictureToDisplay(int32_t pictureWidth, int32_t pictureHeight, int32_t displayWidth,
                                int32_t displayHeight) {
  DisplayRect r;
  if (pictureWidth <= 0 || pictureHeight <= 0 || displayWidth <= 0 || displayHeight <= 0) return r;
  const int64_t pw = pictureWidth, ph = pictureHeight, dw = displayWidth, dh = displayHeight;
  // The fitted size touches the display's sides or its top and bottom, whichever is nearer.
  int64_t width, height;
  if (dw * ph <= dh * pw) {
    height = dw * ph / pw;
    width = height * pw / ph;
  } else {
    width = dh * pw / ph;
    height = width * ph / pw;
  }
  // Past 90 % the few display pixels lost are worth evenly sized picture pixels: nearest-neighbour
  // at a fractional scale makes columns and rows of two widths, which shimmer as things move.
  const int64_t scale = width / pw < height / ph ? width / pw : height / ph;
  if (scale >= 1 && scale * pw * 10 >= width * 9) {
    width = scale * pw;
    height = scale * ph;
  }
  r.width = static_cast<int32_t>(width);
  r.height = static_cast<int32_t>(height);
  r.x = static_cast<int32_t>((dw - width) / 2);
  r.y = static_cast<int32_t>((dh - height) / 2);
  return r;
}
