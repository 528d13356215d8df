// The SDL back end without a real display: the timer, the key mapping, the window side and the
// display under SDL's offscreen driver, and the refusal to run invisibly when there is no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/screen.h"
#include <SDL2/SDL.h>

#include "platform/sdl/keys.h"
#include "platform/xp.h"

// Exercises the SDL back end from the clock and the key table up to a display driven through
// xp_main. The display tests hand xp_main a function to run and get its return value back as a
// result code, while finer results go into a shared struct read after it returns. Environment
// variables choose the video driver, so each of these tests sets or clears them before calling
// xp_main.
TEST(SdlTimer, ResetMakesNowZeroAndReadingsGrow) {
  ASSERT_EQ(xp_timer_init(), 0);
  double first = xp_timer_seconds();
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 0.5);
  xp_sleep(30);
  double later = xp_timer_seconds();
  EXPECT_GE(later, first + 0.029);
  // A second reset moves the zero to itself.
  xp_timer_reset();
  double afterReset = xp_timer_seconds();
  EXPECT_GE(afterReset, 0.0);
  // later is at least 0.029, so a smaller reading shows that the zero really moved.
  EXPECT_LT(afterReset, later);
  double previous = afterReset;
  for (int i = 0; i < 1000; ++i) {
    double now = xp_timer_seconds();
    // Equal readings are allowed, since two calls can fall on the same clock tick.
    ASSERT_GE(now, previous);
    previous = now;
  }
}

TEST(SdlKeys, SymbolsMapToVirtualKeys) {
  struct Case {
    SDL_Keycode sym;
    int key;
  };
  // Letters go from SDL's lower-case symbols to upper-case codes: SDLK_a is 97 and gives 65. The
  // last two have no mapping and give 0.
  const Case cases[] = {{SDLK_ESCAPE, 27}, {SDLK_p, 80},   {SDLK_a, 65},     {SDLK_z, 90},
                        {SDLK_0, 48},      {SDLK_9, 57},   {SDLK_SPACE, 32}, {SDLK_RETURN, 13},
                        {SDLK_F1, 112},    {SDLK_F12, 123}, {SDLK_LEFT, 37},  {SDLK_DOWN, 40},
                        {SDLK_CAPSLOCK, 0}, {SDLK_KP_5, 0}};
  for (const Case& c : cases) EXPECT_EQ(virtualKeyFromSdl(c.sym), c.key) << SDL_GetKeyName(c.sym);
}

namespace {

// Runs on the drawing thread under xp_main; reports through these globals what it saw.
struct OffscreenRun {
  // The starting values differ from the expected ones, so a step that was never reached fails its
  // check.
  int windowOpened = -1;
  int keyboard = -1;
  int depth = 0;
  int32_t pitch = 0;
  bool startsBlack = false;
  bool keepsFrame = false;
};
OffscreenRun run;

// Returns 7 only when it runs to the end; 3 means the screen did not open and 4 that the first
// lock failed.
int drawOffscreen() {
  run.windowOpened = xp_window_open();
  run.keyboard = xp_keyboard_init([](int, int) { return 0; });
  Screen screen;
  if (!screen.open(640, 480)) return 3;
  run.depth = screen.depth;
  uint8_t* bits = nullptr;
  if (xp_display_lock(&bits, &run.pitch) != 0) return 4;
  run.startsBlack = true;
  for (int i = 0; i < run.pitch * 480; ++i) run.startsBlack = run.startsBlack && bits[i] == 0;
  xp_display_unlock();

  Image picture;
  picture.allocate(640, 320);
  clearImage(&picture, 0x00123456);
  for (int frame = 0; frame < 3; ++frame) screen.present(&picture, picture.clip, Vec2{0.0f, 80.0f});
  xp_display_lock(&bits, &run.pitch);
  uint32_t inPicture, aboveIt;
  // Row 80 is the picture's first row and row 79 the last one above it, which must still be black.
  // Copying four bytes relies on the 32-bit depth.
  std::memcpy(&inPicture, bits + run.pitch * 80, 4);
  std::memcpy(&aboveIt, bits + run.pitch * 79, 4);
  run.keepsFrame = inPicture == 0x00123456 && aboveIt == 0;
  xp_display_unlock();
  screen.close();
  xp_shutdown();
  return 7;
}

// Returns 0 only if the window, the keyboard and the screen all report that there is no display.
int openWithNoDisplay() {
  int opened = xp_window_open();
  int keyboard = xp_keyboard_init([](int, int) { return 0; });
  Screen screen;
  bool screenOpened = screen.open(640, 480);
  return opened == 0 && keyboard == -1 && !screenOpened && screen.depth == -1 ? 0 : 1;
}

}  // namespace

TEST(SdlWindowSide, OffscreenDriverAskedForByNameRunsTheDisplay) {
  // The final 1 replaces any value already set.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  EXPECT_EQ(xp_main(drawOffscreen), 7);
  EXPECT_EQ(run.windowOpened, 1);
  EXPECT_EQ(run.keyboard, 0);
  EXPECT_EQ(run.depth, 32);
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
  testing::internal::CaptureStderr();
  EXPECT_EQ(xp_main([] { return xp_message("screen.open() failed"); }), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "screen.open() failed\n");
}
