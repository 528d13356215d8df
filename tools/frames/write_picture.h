// The frame-writing programs' one output: the shared picture as a PNG file, or a line on stderr.
#pragma once

#include <cstdio>
#include <string>

#include "capture/png_writer.h"
#include "shared/globals.h"

inline bool writePicture(const std::string& path) {
  char error[512];
  if (writePngPicture(path.c_str(), picture.pixels, picture.width, picture.height, picture.pitch,
                      error, sizeof error)) {
    return true;
  }
  std::fprintf(stderr, "%s\n", error);
  return false;
}
