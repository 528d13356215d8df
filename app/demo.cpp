// The driver: start-up in its fixed order, the song after a two-second wait, the frame loop,
// teardown. Closing the display and the window is left to the platform's exit handler.
#include "app/demo.h"

#include <cstdio>

#include "app/clock_log.h"
#include "app/frame_loop.h"
#include "shared/globals.h"
#include "app/timeline.h"
#include "assets/embedded.h"
#include "audio/music.h"
#include "base/random_sequence.h"
#include "gfx2d/noise.h"
#include "platform/xp.h"
#include "scenes/cloud_floor.h"
#include "scenes/cube_lattice.h"
#include "scenes/dented_ball.h"
#include "scenes/opening.h"
#include "scenes/slab_wave.h"
#include "scenes/trees_tower.h"
#include "scenes/world.h"

namespace {

constexpr uint32_t kLeadInMilliseconds = 2000;

}  // namespace

// They draw text with the font, and two of them share one random sequence (setupRandom), so the
// order fixes what they make.
void setUpScenes() {
  setupTitle();
  setupWorldScene();
  setupFloorScene();  // third, after the opening and the orbiting discs
  setupWaveScene();
  setupCubeScene();
  setupBlobScene();
  setupTreeScene();  // last of all
}

bool initSystems() {
  FSOUND_File_SetCallbacks(memOpen, memClose, memRead, memSeek, memTell);
  // A viewer who started the demo from a file manager has no terminal: these two say why in the
  // box as well, though no window is open yet.
  if (!FSOUND_Init(kMixRate, 32, 0)) {
    xp_message("velmora: the sound system did not start (no audio output could be opened)");
    return false;
  }
  song = FMUSIC_LoadSong(reinterpret_cast<const char*>(moduleData));
  if (song == nullptr) {
    xp_message("velmora: the embedded music module did not load");
    return false;
  }
  if (!screen.open(kScreenWidth, kScreenHeight)) {
    xp_message("screen.open() failed");
    return false;
  }
  if (xp_timer_init() == -1) {
    xp_message("xp_timer_init() failed");
    return false;
  }
  if (xp_keyboard_init(onKey) == -1) {
    xp_message("xp_keyboard_init() failed");
    return false;
  }
  return true;
}

int runDemo() {
  // Every run starts from the state a fresh process has, so that one process can play the demo
  // again (the tests, the capture tool) and draw the same frames. The set-ups reset their own.
  resetFrameLoop();
  noiseReset();
  randomReset(&setupRandom);
  buildFont();
  prepareTimeline(&timeline);
  setUpScenes();
  if (!initSystems()) return -1;

  xp_sleep(kLeadInMilliseconds);
  FMUSIC_PlaySong(song);
  xp_timer_reset();
  lastTime = 0.0f;
  demoTime = 0.0f;
  clockLogOpen();
  if (!quitRequested) runFrameLoop(&timeline);
  clockLogClose();

  FMUSIC_FreeSong(song);
  FSOUND_Close();
  return 0;
}
