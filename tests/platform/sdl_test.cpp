// The SDL back end's timer and key mapping.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/sdl/keys.h"
#include "platform/xp.h"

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
  EXPECT_LT(afterReset, later);
  double previous = afterReset;
  for (int i = 0; i < 1000; ++i) {
    double now = xp_timer_seconds();
    ASSERT_GE(now, previous);
    previous = now;
  }
}

TEST(SdlKeys, SymbolsMapToVirtualKeys) {
  struct Case {
    SDL_Keycode sym;
    int key;
  };
  const Case cases[] = {{SDLK_ESCAPE, 27}, {SDLK_p, 80},   {SDLK_a, 65},     {SDLK_z, 90},
                        {SDLK_0, 48},      {SDLK_9, 57},   {SDLK_SPACE, 32}, {SDLK_RETURN, 13},
                        {SDLK_F1, 112},    {SDLK_F12, 123}, {SDLK_LEFT, 37},  {SDLK_DOWN, 40},
                        {SDLK_CAPSLOCK, 0}, {SDLK_KP_5, 0}};
  for (const Case& c : cases) EXPECT_EQ(virtualKeyFromSdl(c.sym), c.key) << SDL_GetKeyName(c.sym);
}
