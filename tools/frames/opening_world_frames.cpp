// Writes PNG frames of every variant of the opening and world scenes, played at 60 frames a second
// as the driver would with the song rendered offline alongside (so the streaks follow its rows),
// into the folder given (default: the current folder), for looking at.
#include <cstdio>
#include <string>

#include "app/demo.h"
#include "app/timeline.h"
#include "assets/embedded.h"
#include "audio/music.h"
#include "scenes/opening.h"
#include "scenes/world.h"
#include "shared/globals.h"
#include "tools/frames/write_picture.h"

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  buildFont();
  setUpScenes();
  FSOUND_File_SetCallbacks(memOpen, memClose, memRead, memSeek, memTell);
  if (!FSOUND_Init(44100, 32, 0) ||
      (song = FMUSIC_LoadSong(reinterpret_cast<const char*>(moduleData))) == nullptr) {
    std::fprintf(stderr, "the song does not load\n");
    return 1;
  }
  FMUSIC_PlaySong(song);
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
      musicPump(double(time));
      float progress = (time - start) / entry.duration;
      entry.function(&picture, time, time - entry.runStart, progress, 1.0f / 60,
                     entry.variant);
      if (look < 3 && progress >= looks[look]) {
        char name[64];
        std::snprintf(name, sizeof name, "/%s_v%d_p%02d.png", world ? "world" : "opening",
                      entry.variant, int(looks[look] * 100));
        if (!writePicture(folder + name)) return 1;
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
