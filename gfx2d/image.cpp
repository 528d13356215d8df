// Image construction, ownership, clearing, blit clipping and 1-bit expansion.
#include "gfx2d/image.h"

#include <cassert>
#include <cstdlib>

#include "base/fatal.h"
#include "gfx2d/kernels.h"

// Gives images their pixel memory, fills it, and trims copies to the area both source and
// destination contain. Allocating, borrowing and bitmap expansion each set size, pitch and
// ownership before resetting the clip, which is computed from the size. Release reads the
// ownership flag to decide whether to free.
static uint32_t* allocatePixels(int64_t count) {
  void* memory = std::malloc(static_cast<size_t>(count) * 4);
  if (memory == nullptr) fatalError("out of memory allocating an image");
  return static_cast<uint32_t*>(memory);
}

void Image::allocate(int32_t w, int32_t h) {
  width = w;
  height = h;
  pitch = 4 * w;
  pixels = allocatePixels(int64_t(w) * h + kImageSlackPixels);
  ownsPixels = 1;
  resetClip();
}

void Image::wrap(int32_t w, int32_t h, int32_t bytePitch, uint32_t* memory) {
  if (int64_t(bytePitch) != 4 * int64_t(w)) fatalError("an image's rows cannot be padded");
  width = w;
  height = h;
  pitch = bytePitch;
  pixels = memory;
  ownsPixels = 0;
  resetClip();
}

void Image::release() {
  width = 0;
  height = 0;
  pitch = 0;
  // Nulling the pointer makes a second release, such as the destructor's, free nothing; a borrowed
  // pointer is left in place.
  if (ownsPixels && pixels != nullptr) {
    std::free(pixels);
    pixels = nullptr;
  }
}

void Image::resetClip() {
  clip.left = 0.0f;
  clip.top = 0.0f;
  clip.right = float(width - 1);
  clip.bottom = float(height - 1);
}

void fillPixelsScalar(uint32_t* dst, uint32_t value, int32_t byteCount) {
  int32_t count = byteCount / 4;
  for (int32_t i = 0; i < count; ++i) dst[i] = value;
}

void fillPixels(uint32_t* dst, uint32_t value, int32_t byteCount) {
  pixelKernels().fillPixels(dst, value, byteCount);
}

void clearImage(Image* image, uint32_t colour) {
  fillPixels(image->pixels, colour, image->width * image->height * 4);
}

bool clipBlit(int& sx, int& sy, int& dx, int& dy, int& w, int& h, int srcW, int srcH, int dstW,
              int dstH) {
  // With dx = -5, sx = 0 and w = 20, the copy becomes dx = 0, sx = 5, w = 15.
  if (dx < 0) { sx -= dx; w += dx; dx = 0; }
  if (dy < 0) { sy -= dy; h += dy; dy = 0; }
  if (dx + w > dstW) w = dstW - dx;
  if (dy + h > dstH) h = dstH - dy;
  if (w <= 0 || h <= 0) return false;
  // dx grows by as much as w shrinks, so the right edge dx + w stays put and the destination limit
  // still holds.
  if (sx < 0) { dx -= sx; w += sx; sx = 0; }
  if (sy < 0) { dy -= sy; h += sy; sy = 0; }
  if (sx + w > srcW) w = srcW - sx;
  if (sy + h > srcH) h = srcH - sy;
  return w > 0 && h > 0;
}

Image* expandBitmap(Image* image, const uint8_t* bits, int32_t width, int32_t height) {
  // The loop writes eight pixels per byte, so a count of 30 would store 32 and overrun the buffer.
  assert((int64_t(width) * height) % 8 == 0);
  int64_t count = int64_t(width) * height;
  uint32_t* out = allocatePixels(count);
  for (int64_t n = 0; n < count; n += 8) {
    uint8_t byte = bits[n / 8];
    // Lowest bit first: byte 0x05 makes pixels n and n + 2 white.
    for (int b = 0; b < 8; ++b) out[n + b] = (byte >> b) & 1 ? 0x00FFFFFFu : 0u;
  }
  image->pixels = out;
  image->width = width;
  image->height = height;
  image->pitch = 4 * width;
  image->ownsPixels = 1;
  image->resetClip();
  return image;
}
