// Reading the contact sheet, whose tiles a mismatch cuts the expected frame from.
#include <png.h>

#include <cstdio>
#include <vector>

#include "tests/demo/golden_frames.h"

// Decodes a PNG with libpng one row at a time into 0x00RRGGBB words, each stage running only while
// ok holds and a failure dropping through to the shared clean-up, so after false the caller's
// pixels may be partly overwritten.
bool readPng(const char* path, uint32_t* pixels, int width, int height) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row(size_t(width) * 4);
  bool ok = info != nullptr;
  // libpng reports a fatal error by jumping back here, so damaged data met by a later call ends up
  // in this branch and still reaches the clean-up.
  if (ok && setjmp(png_jmpbuf(png)) != 0) ok = false;
  if (ok) {
    png_init_io(png, file);
    png_read_info(png, info);
    ok = int(png_get_image_width(png, info)) == width &&
         int(png_get_image_height(png, info)) == height;
  }
  if (ok) {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    // Confirms the transforms left exactly three bytes a pixel, the stride the unpacking below
    // relies on.
    ok = png_get_rowbytes(png, info) == size_t(width) * 3;
  }
  if (ok) {
    for (int y = 0; y < height; ++y) {
      png_read_row(png, row.data(), nullptr);
      for (int x = 0; x < width; ++x) {
        pixels[size_t(y) * width + x] =
            uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2];
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return ok;
}
