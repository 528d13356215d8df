// The demo's clock over SDL's high-resolution counter: double-precision seconds with a movable zero.
#include <SDL2/SDL.h>

#include "platform/xp.h"

namespace {
double period = 0.0;  // seconds per counter tick; 0 until xp_timer_init, so every reading is 0
double base = 0.0;    // the absolute reading that counts as zero
}  // namespace

int xp_timer_init() {
  Uint64 frequency = SDL_GetPerformanceFrequency();
  if (frequency == 0) return -1;
  period = 1.0 / double(frequency);
  xp_timer_reset();
  return 0;
}

double xp_timer_seconds() {
  return double(int64_t(SDL_GetPerformanceCounter())) * period - base;
}

void xp_timer_reset() { base = base + xp_timer_seconds(); }

void xp_sleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }

