// Generates the program icon from the logo: its first letter, white on a dark square.
//
//   velmora-icon LOGO.bin OUTPUT.ico [OUTPUT.png]
//
// The PNG, when asked for, is the largest size, for the Linux desktop.
// LOGO.bin is the committed 1-bit logo (496 x 143, 62 bytes a row, bit 0 leftmost). Each icon size
// is an area average of a square cut around the first letter, so its barred strokes turn to grey
// where a pixel covers both ink and gaps. Explorer's large views use the 256-pixel image. The images are 32-bit colour with an all-clear
// AND mask, the form every Windows version since XP reads.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "capture/png_writer.h"

namespace {

constexpr int kLogoWidth = 496;
constexpr int kLogoHeight = 143;
constexpr int kLogoBytes = kLogoWidth / 8 * kLogoHeight;

// The first letter's columns in the logo; its ink rows are 12..133.
constexpr int kLetterLeft = 7;
constexpr int kLetterRight = 101;
// The square cut around it, in logo pixels.
constexpr int kCutLeft = -22;
constexpr int kCutTop = -4;
constexpr int kCutSide = 152;  // a margin of about a sixth of the letter all round

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};
constexpr uint32_t kBackground = 0x101018;  // 0x00RRGGBB
constexpr uint32_t kInk = 0xffffff;

// Only the first letter's columns count: the cut's margin would otherwise reach the second.
bool ink(const std::vector<uint8_t>& logo, int x, int y) {
  if (x < kLetterLeft || y < 0 || x > kLetterRight || y >= kLogoHeight) return false;
  int n = y * kLogoWidth + x;
  return (logo[size_t(n / 8)] >> (n % 8)) & 1;
}

// One channel of the mix of background and ink at coverage / total, rounded to nearest.
uint8_t mix(uint32_t background, uint32_t foreground, int shift, int coverage, int total) {
  int b = int(background >> shift & 0xff), f = int(foreground >> shift & 0xff);
  return uint8_t((b * (total - coverage) + f * coverage + total / 2) / total);
}

void put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(uint8_t(v));
  out->push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>* out, uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// The first letter at size x size, 0x00RRGGBB, rows top-down.
std::vector<uint32_t> iconPixels(const std::vector<uint8_t>& logo, int size) {
  std::vector<uint32_t> out;
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      int coverage = 0, total = 0;
      if (size <= kCutSide) {
        // Each icon pixel averages the logo pixels whose centres fall in its share of the cut.
        int y0 = kCutTop + row * kCutSide / size, y1 = kCutTop + (row + 1) * kCutSide / size;
        int x0 = kCutLeft + column * kCutSide / size, x1 = kCutLeft + (column + 1) * kCutSide / size;
        for (int y = y0; y < y1; ++y) {
          for (int x = x0; x < x1; ++x) coverage += ink(logo, x, y) ? 1 : 0;
        }
        total = (x1 - x0) * (y1 - y0);
      } else {
        // Icon pixels smaller than a logo pixel hold no logo pixel's centre: each averages the
        // logo by the area it overlaps, in units of 1 / size of a logo pixel.
        int y0 = row * kCutSide, y1 = y0 + kCutSide, x0 = column * kCutSide, x1 = x0 + kCutSide;
        for (int y = y0 / size; y * size < y1; ++y) {
          int dy = std::min(y1, (y + 1) * size) - std::max(y0, y * size);
          for (int x = x0 / size; x * size < x1; ++x) {
            int dx = std::min(x1, (x + 1) * size) - std::max(x0, x * size);
            if (ink(logo, kCutLeft + x, kCutTop + y)) coverage += dx * dy;
          }
        }
        total = kCutSide * kCutSide;
      }
      out.push_back(uint32_t(mix(kBackground, kInk, 0, coverage, total)) |
                    uint32_t(mix(kBackground, kInk, 8, coverage, total)) << 8 |
                    uint32_t(mix(kBackground, kInk, 16, coverage, total)) << 16);
    }
  }
  return out;
}

// The icon image of size x size: a BITMAPINFOHEADER (height doubled for the mask), rows bottom-up
// in blue, green, red, alpha, then the AND mask, one bit a pixel, rows padded to 32 bits.
std::vector<uint8_t> iconImage(const std::vector<uint8_t>& logo, int size) {
  std::vector<uint8_t> out;
  put32(&out, 40);
  put32(&out, uint32_t(size));
  put32(&out, uint32_t(size * 2));
  put16(&out, 1);   // planes
  put16(&out, 32);  // bits per pixel
  for (int i = 0; i < 6; ++i) put32(&out, 0);  // no compression, sizes and palette left to readers
  std::vector<uint32_t> pixels = iconPixels(logo, size);
  for (int row = size - 1; row >= 0; --row) {
    for (int column = 0; column < size; ++column) {
      uint32_t p = pixels[size_t(row * size + column)];
      out.push_back(uint8_t(p));
      out.push_back(uint8_t(p >> 8));
      out.push_back(uint8_t(p >> 16));
      out.push_back(0xff);
    }
  }
  int maskRow = (size + 31) / 32 * 4;
  out.insert(out.end(), size_t(maskRow * size), 0);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s LOGO.bin OUTPUT.ico [OUTPUT.png]\n", argv[0]);
    return 2;
  }
  std::vector<uint8_t> logo(kLogoBytes + 1);
  FILE* in = std::fopen(argv[1], "rb");
  size_t got = in != nullptr ? std::fread(logo.data(), 1, logo.size(), in) : 0;
  if (in != nullptr) std::fclose(in);
  if (got != size_t(kLogoBytes)) {
    std::fprintf(stderr, "velmora-icon: %s is not a %d x %d 1-bit logo\n", argv[1], kLogoWidth,
                 kLogoHeight);
    return 1;
  }

  // ICONDIR, one ICONDIRENTRY per size, then the images in the same order.
  constexpr int kCount = int(sizeof kSizes / sizeof kSizes[0]);
  std::vector<uint8_t> file;
  put16(&file, 0);
  put16(&file, 1);  // an icon, not a cursor
  put16(&file, kCount);
  std::vector<std::vector<uint8_t>> images;
  uint32_t offset = 6 + 16 * kCount;
  for (int size : kSizes) {
    images.push_back(iconImage(logo, size));
    file.push_back(uint8_t(size));  // 256 is written as 0
    file.push_back(uint8_t(size));
    file.push_back(0);  // no palette
    file.push_back(0);
    put16(&file, 1);
    put16(&file, 32);
    put32(&file, uint32_t(images.back().size()));
    put32(&file, offset);
    offset += uint32_t(images.back().size());
  }
  for (const std::vector<uint8_t>& image : images) {
    file.insert(file.end(), image.begin(), image.end());
  }

  FILE* out = std::fopen(argv[2], "wb");
  bool ok = out != nullptr && std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (out != nullptr && std::fclose(out) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "velmora-icon: cannot write %s\n", argv[2]);
    return 1;
  }
  if (argc == 4) {
    constexpr int kLargest = kSizes[kCount - 1];
    std::vector<uint32_t> pixels = iconPixels(logo, kLargest);
    char error[512];
    if (!writePngPicture(argv[3], pixels.data(), kLargest, kLargest, kLargest * 4, error,
                         sizeof error)) {
      std::fprintf(stderr, "velmora-icon: %s\n", error);
      return 1;
    }
  }
  return 0;
}
