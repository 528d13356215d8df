// The back end with no window, for the capture tool and the tests: a memory display and a virtual
// clock that moves one frame per present (the driver keeps the offline audio at its readings).
#pragma once

#include <cstdint>

// What a present left on the display: the whole surface, bars above and below the picture included.
struct HeadlessFrame {
  const uint8_t* pixels;
  int32_t width;
  int32_t height;
  int32_t pitch;         // bytes per row
  int32_t bitsPerPixel;  // 32 (0x00RRGGBB words) or 24 (blue, green, red bytes)
  int64_t index;         // presents since the clock's last zero (xp_timer_reset), from 0
  double time;           // the clock reading this frame was drawn at
};

// Frame k (counted from the clock's last zero) reads k / fps seconds: the default, at 60 fps.
void headlessSetFrameRate(int fps);
// Frame k reads timeOfFrame(k, user) instead; readings should not decrease.
void headlessSetFrameClock(double (*timeOfFrame)(int64_t frame, void* user), void* user);
// Called for every xp_sleep (which does not sleep here) with its milliseconds: the driver's
// lead-in, during which a test can press keys. Null removes the hook.
void headlessSetSleepHook(void (*hook)(uint32_t milliseconds, void* user), void* user);
// Called after every present. Returning false ends the run: the back end then delivers a press and
// a release of Escape (key 27) to the key callback, so the frame loop stops after this frame. Null
// removes the hook.
void headlessSetPresentHook(bool (*hook)(const HeadlessFrame& frame, void* user), void* user);
