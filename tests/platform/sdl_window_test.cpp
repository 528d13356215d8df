// The SDL back end's window side without a real display: the window and the display under SDL's
// offscreen driver, and the refusal to run invisibly when there is no display.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/screen.h"
#include "platform/xp.h"

namespace {

// Runs on the drawing thread under xp_main; reports through these globals what it saw.
struct OffscreenRun {
  // Each starting value differs from what the test expects, so a step that is never reached shows
  // up as a failure.
  int windowOpened = -1;
  int keyboard = -1;
  int depth = 0;
  int32_t pitch = 0;
  bool startsBlack = false;
  bool keepsFrame = false;
};
OffscreenRun run;

// Returns 3 or 4 when the open or the first lock fails, and 7 only after reaching the end, so the
// exit code tells where a run stopped.
int drawOffscreen() {
  run.windowOpened = xp_window_open();
  run.keyboard = xp_keyboard_init([](int, int) { return 0; });
  Screen screen;
  if (!screen.open(640, 480)) return 3;
  run.depth = screen.depth;
  uint8_t* bits = nullptr;
  if (xp_display_lock(&bits, &run.pitch) != 0) return 4;
  run.startsBlack = true;
  // One nonzero byte anywhere in the 480 rows, row padding included, turns the flag false for
  // good.
  for (int i = 0; i < run.pitch * 480; ++i) run.startsBlack = run.startsBlack && bits[i] == 0;
  xp_display_unlock();

  Image picture;
  picture.allocate(640, 320);
  clearImage(&picture, 0x00123456);
  // The offset puts the 320 picture rows at screen rows 80 to 399, so row 79 must still be black.
  for (int frame = 0; frame < 3; ++frame) screen.present(&picture, picture.clip, Vec2{0.0f, 80.0f});
  xp_display_lock(&bits, &run.pitch);
  uint32_t inPicture, aboveIt;
  // Pitch counts bytes, so row 80 begins at 2560 * 80 = 204800.
  std::memcpy(&inPicture, bits + run.pitch * 80, 4);
  std::memcpy(&aboveIt, bits + run.pitch * 79, 4);
  run.keepsFrame = inPicture == 0x00123456 && aboveIt == 0;
  xp_display_unlock();
  screen.close();
  xp_shutdown();
  return 7;
}

int openWithNoDisplay() {
  int opened = xp_window_open();
  int keyboard = xp_keyboard_init([](int, int) { return 0; });
  Screen screen;
  bool screenOpened = screen.open(640, 480);
  // Zero needs all four refusals together; a single success gives 1.
  return opened == 0 && keyboard == -1 && !screenOpened && screen.depth == -1 ? 0 : 1;
}

// The key calls the window thread made, as key for a press and -key for a release.
std::mutex keysMutex;
std::vector<int> keysCalled;

int recordKey(int key, int pressed) {
  std::lock_guard<std::mutex> lock(keysMutex);
  keysCalled.push_back(pressed ? key : -key);
  return 0;
}

void pushKey(Uint32 type, SDL_Keycode sym, Uint8 repeat) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.sym = sym;
  event.key.repeat = repeat;
  SDL_PushEvent(&event);
}

void pushWindowEvent(Uint8 which) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = which;
  SDL_PushEvent(&event);
}

// P goes down and the window loses the focus before P comes up: the loss releases it, and the
// release that arrives later (the focus back) is not passed on, since the callback toggles on it.
int loseFocusWithPDown() {
  if (xp_window_open() != 1 || xp_keyboard_init(recordKey) != 0) return 1;
  pushKey(SDL_KEYDOWN, SDLK_p, 0);
  pushKey(SDL_KEYDOWN, SDLK_p, 1);
  pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  pushKey(SDL_KEYDOWN, SDLK_a, 0);
  pushKey(SDL_KEYUP, SDLK_p, 0);
  pushKey(SDL_KEYDOWN, SDLK_b, 0);  // the last: once it is seen, so is everything before it
  for (int turn = 0; turn < 1000; ++turn) {
    xp_yield();
    std::lock_guard<std::mutex> lock(keysMutex);
    if (!keysCalled.empty() && keysCalled.back() == 'B') break;
  }
  xp_shutdown();
  return 0;
}

}  // namespace

TEST(SdlWindowSide, LosingTheFocusReleasesTheKeysThatAreDown) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  EXPECT_EQ(xp_main(loseFocusWithPDown), 0);
  EXPECT_EQ(keysCalled, (std::vector<int>{80, -80, 'A', 'B'}));
  unsetenv("SDL_VIDEODRIVER");
}

TEST(SdlWindowSide, OffscreenDriverAskedForByNameRunsTheDisplay) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  EXPECT_EQ(xp_main(drawOffscreen), 7);
  EXPECT_EQ(run.windowOpened, 1);
  EXPECT_EQ(run.keyboard, 0);
  EXPECT_EQ(run.depth, 32);
  // 640 pixels of 4 bytes, with no padding.
  EXPECT_EQ(run.pitch, 2560);
  EXPECT_TRUE(run.startsBlack);
  EXPECT_TRUE(run.keepsFrame);
  unsetenv("SDL_VIDEODRIVER");
}

TEST(SdlWindowSide, NoDisplayMeansNoWindowAndMessagesOnStandardError) {
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(xp_main(openWithNoDisplay), 0);
  // Capturing starts after the first run, so anything that run printed stays out of the
  // comparison.
  testing::internal::CaptureStderr();
  EXPECT_EQ(xp_main([] { return xp_message("screen.open() failed"); }), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "screen.open() failed\n");
}
