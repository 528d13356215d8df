// Writes PNG frames of every variant of the opening and world scenes, played at 60 frames a second
// as the driver would with the song rendered offline alongside (so the streaks follow its rows),
// into the folder given (default: the current folder), for looking at.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../opening_world_setup.h"
#include "app/timeline.h"
#include "audio/music.h"
#include "audio/offline.h"

namespace {

bool writePng(const std::string& path, const Image& image) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(size_t(image.width) * 3);
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      uint32_t p = image.pixels[y * image.width + x];
      row[x * 3 + 0] = png_byte(p >> 16);
      row[x * 3 + 1] = png_byte(p >> 8);
      row[x * 3 + 2] = png_byte(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  setUpOpeningAndWorld();
  FSOUND_File_SetCallbacks(memOpen, memClose, memRead, memSeek, memTell);
  if (!FSOUND_Init(44100, 32, 0) ||
      (song = FMUSIC_LoadSong(reinterpret_cast<const char*>(moduleData))) == nullptr) {
    std::fprintf(stderr, "the song does not load\n");
    return 1;
  }
  FMUSIC_PlaySong(song);
  ScenePicture picture;
  // The driver's own table: rows 0 to 9 are the two scenes.
  prepareTimeline(&timeline);
  const float looks[] = {0.1f, 0.5f, 0.9f};
  int written = 0;
  for (int32_t row = 0; row < 10; ++row) {
    const TimelineEntry& entry = timeline.rows[row];
    const float start = rowStart(timeline, row);
    const bool world = entry.function == worldScene;
    // Every frame of the row is drawn, so the world scene's spin carries on as in the demo.
    int look = 0;
    for (int frame = 0;; ++frame) {
      float time = start + frame / 60.0f;
      if (time >= entry.end) break;
      offlineAudioAdvanceTo(std::llround(double(time) * 44100.0));
      float progress = (time - start) / entry.duration;
      entry.function(&picture.image, time, time - entry.runStart, progress, 1.0f / 60,
                     entry.variant);
      if (look < 3 && progress >= looks[look]) {
        char name[64];
        std::snprintf(name, sizeof name, "/%s_v%d_p%02d.png", world ? "world" : "opening",
                      entry.variant, int(looks[look] * 100));
        if (!writePng(folder + name, picture.image)) {
          std::fprintf(stderr, "cannot write %s%s\n", folder.c_str(), name);
          return 1;
        }
        ++written;
        ++look;
      }
    }
  }
  FMUSIC_FreeSong(song);
  FSOUND_Close();
  std::printf("%d frames in %s\n", written, folder.c_str());
  return 0;
}
