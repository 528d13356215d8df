// Writes PNG frames of the slab wave, dented ball and cube lattice scenes, to look at by eye.
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../finale_support.h"
#include "app/timeline.h"

namespace {

bool writePng(const Image& image, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(3 * image.width);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      uint32_t p = image.pixels[y * image.width + x];
      row[3 * x] = png_byte(p >> 16);
      row[3 * x + 1] = png_byte(p >> 8);
      row[3 * x + 2] = png_byte(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// The timeline rows of the three scenes, with a name for each row's files.
const struct {
  int row;
  const char* name;
} kRows[] = {{14, "wave"}, {15, "blob"}, {16, "cube0"}, {17, "cube1"}, {18, "cube2"}, {19, "cube3"}};

}  // namespace

// Usage: finale_frames OUTPUT_DIR [PROGRESS...]. Without progresses, five frames a row of the
// timeline, at the times the driver would pass.
int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  std::vector<float> progresses;
  for (int i = 2; i < argc; ++i) progresses.push_back(std::stof(argv[i]));
  if (progresses.empty()) progresses = {0.0f, 0.1f, 0.3f, 0.6f, 0.95f};
  setUpFinaleScenes();
  ScenePicture picture;
  int failures = 0;
  prepareTimeline(&timeline);
  for (const auto& named : kRows) {
    const TimelineEntry& row = timeline.rows[named.row];
    for (float progress : progresses) {
      float time = rowStart(timeline, named.row) + progress * row.duration;
      row.function(&picture.image, time, time - row.runStart, progress, 0.016f, row.variant);
      char name[64];
      std::snprintf(name, sizeof name, "/%s_%03d.png", named.name, int(progress * 1000 + 0.5f));
      if (!writePng(picture.image, dir + name)) {
        std::fprintf(stderr, "cannot write %s%s\n", dir.c_str(), name);
        ++failures;
      }
    }
  }
  return failures ? 1 : 0;
}
