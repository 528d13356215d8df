// The headless back end: no window, a calloc'd display and a virtual clock counted in presents.
// xp_sleep does not sleep.
#include "platform/headless/headless.h"

#include <cstdio>
#include <cstdlib>

#include "platform/xp.h"

namespace {

int framesPerSecond = 60;
double (*frameClock)(int64_t, void*) = nullptr;
void* frameClockUser = nullptr;
void (*sleepHook)(uint32_t, void*) = nullptr;
void* sleepHookUser = nullptr;
bool (*presentHook)(const HeadlessFrame&, void*) = nullptr;
void* presentHookUser = nullptr;

// Number of the frame now being drawn. Unlocking the display advances it, so every clock reading
// between two presents is the same.
int64_t framesSinceZero = 0;
bool exitHandlerRegistered = false;
KeyCallback keyCallback = nullptr;

uint8_t* surface = nullptr;
int32_t surfaceWidth = 0;
int32_t surfaceHeight = 0;
int32_t surfacePitch = 0;
int32_t surfaceBits = 0;
bool surfaceLocked = false;

double timeOfFrame(int64_t frame) {
  if (frameClock != nullptr) return frameClock(frame, frameClockUser);
  return double(frame) / double(framesPerSecond);
}

}  // namespace

// Drops any custom clock, so whichever of the two clock setters ran last decides. Zero or a
// negative rate falls back to 60, which also keeps the division in timeOfFrame valid.
void headlessSetFrameRate(int fps) {
  framesPerSecond = fps > 0 ? fps : 60;
  frameClock = nullptr;
  frameClockUser = nullptr;
}

void headlessSetFrameClock(double (*clock)(int64_t frame, void* user), void* user) {
  frameClock = clock;
  frameClockUser = user;
}

void headlessSetSleepHook(void (*hook)(uint32_t milliseconds, void* user), void* user) {
  sleepHook = hook;
  sleepHookUser = user;
}

void headlessSetPresentHook(bool (*hook)(const HeadlessFrame& frame, void* user), void* user) {
  presentHook = hook;
  presentHookUser = user;
}

int xp_main(int (*demo)()) { return demo(); }

int xp_window_open() {
  // Opening the display and setting up the keyboard both come through here; the flag keeps the
  // exit handler from being registered again each time.
  if (!exitHandlerRegistered) {
    std::atexit(xp_shutdown);
    exitHandlerRegistered = true;
  }
  return 1;
}

int xp_keyboard_init(KeyCallback callback) {
  xp_window_open();
  keyCallback = callback;
  return 0;
}

int xp_message(const char* text) {
  std::fprintf(stderr, "%s\n", text);
  return 0;
}

void xp_shutdown() { xp_display_close(); }

int xp_timer_init() {
  xp_timer_reset();
  return 0;
}

double xp_timer_seconds() { return timeOfFrame(framesSinceZero); }

void xp_timer_reset() { framesSinceZero = 0; }

void xp_sleep(uint32_t milliseconds) {
  if (sleepHook != nullptr) sleepHook(milliseconds, sleepHookUser);
}

void xp_yield() {}

// Nothing here waits: the virtual clock moves only when the driver reads it.
void xp_wait_callback(WaitCallback) {}

int xp_display_open(int32_t width, int32_t height, int32_t bitsPerPixel) {
  if (bitsPerPixel != 32 && bitsPerPixel != 24) return -1;
  if (width <= 0 || height <= 0) return -1;
  xp_window_open();
  // Rejected arguments return before this point and leave an open display as it was. A failed
  // allocation below leaves it closed.
  xp_display_close();
  // Rows are packed without padding: 640 pixels take 2560 bytes at 32 bits and 1920 at 24.
  int32_t pitch = width * (bitsPerPixel / 8);
  surface = static_cast<uint8_t*>(std::calloc(size_t(pitch) * size_t(height), 1));
  if (surface == nullptr) return -1;
  surfaceWidth = width;
  surfaceHeight = height;
  surfacePitch = pitch;
  surfaceBits = bitsPerPixel;
  return 0;
}

int xp_display_lock(uint8_t** bits, int32_t* pitch) {
  *bits = nullptr;
  *pitch = 0;
  if (surface == nullptr || surfaceLocked) return -1;
  surfaceLocked = true;
  *bits = surface;
  *pitch = surfacePitch;
  return 0;
}

int xp_display_unlock() {
  if (!surfaceLocked) return -1;
  surfaceLocked = false;
  // The count moves on before the hook runs. After a reset the first present is passed as frame 0
  // at time 0, while xp_timer_seconds called from the hook already reads 1/60 at the default rate.
  int64_t frame = framesSinceZero++;
  if (presentHook == nullptr) return 0;
  // The hook gets the live surface, not a copy: later drawing overwrites it and closing the
  // display frees it.
  HeadlessFrame shown{surface,    surfaceWidth, surfaceHeight,      surfacePitch,
                      surfaceBits, frame,        timeOfFrame(frame)};
  if (!presentHook(shown, presentHookUser) && keyCallback != nullptr) {
    keyCallback(27, 1);
    keyCallback(27, 0);
  }
  return 0;
}

// Can be called repeatedly, since freeing null does nothing. The null surface is what makes later
// locks fail; the size fields keep their old values.
void xp_display_close() {
  std::free(surface);
  surface = nullptr;
  surfaceLocked = false;
}
