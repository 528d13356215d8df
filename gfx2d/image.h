// The 32-bit pixel buffer (0x00RRGGBB words) every picture, text image and scratch buffer lives in.
#pragma once

#include <cstdint>

// Inclusive bounds in pixel coordinates: the full clip of a 640 x 320 image is (0, 0, 639, 319).
struct ClipRect {
  float left = 0.0f;
  float top = 0.0f;
  float right = -1.0f;
  float bottom = -1.0f;
};

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
};

// Pixel count of slack after the last row of an allocated image: kernels that touch one pixel past a
// clipped rectangle (a line's partner pixel, an 8-byte read) stay inside the buffer.
constexpr int kImageSlackPixels = 1000;

// An image either owns its pixels (allocate, expandBitmap) and frees them on release, or borrows
// them (wrap). Not copyable: two images never own one buffer.
struct Image {
  uint32_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;  // bytes per row, always 4 * width: rows are never padded
  ClipRect clip{};
  uint8_t ownsPixels = 0;

  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image() { release(); }

  // Allocates width * height + kImageSlackPixels uninitialised pixels. Only for empty images: an
  // earlier buffer is not freed. Running out of memory is fatal (message, exit code 1).
  void allocate(int32_t w, int32_t h);
  // Points the image at memory it does not own. bytePitch must be 4 * w: the blits and passes step
  // rows by width, so a padded pitch is refused by stopping through fatalError.
  void wrap(int32_t w, int32_t h, int32_t bytePitch, uint32_t* memory);
  // Sizes to 0 and frees the pixels if owned; the clip is left as it was.
  void release();
  // clip = (0, 0, width - 1, height - 1).
  void resetClip();
};

// Stores value into byteCount / 4 consecutive pixels.
void fillPixels(uint32_t* dst, uint32_t value, int32_t byteCount);

// Sets every one of the width * height pixels to colour.
void clearImage(Image* image, uint32_t colour);

// Clips a w x h copy from (sx, sy) in a srcW x srcH source to (dx, dy) in a dstW x dstH destination,
// destination first, then source; adjusts the six in place. True when something is left to copy.
bool clipBlit(int& sx, int& sy, int& dx, int& dy, int& w, int& h, int srcW, int srcH, int dstW,
              int dstH);

// Expands a 1-bit bitmap (bit n % 8 of byte n / 8 is pixel n = y * width + x, no row padding) into
// white (0x00FFFFFF) and black pixels; the image owns the exact-size buffer. width * height must be a
// multiple of 8. Returns image.
Image* expandBitmap(Image* image, const uint8_t* bits, int32_t width, int32_t height);
