// The browser back end: the picture rows of a 640 x 480 surface put onto the page's canvas once per
// display frame, the page's keys, the page's high-resolution clock. There are no threads: the demo
// runs on the page's one thread, and every present and sleep gives the page back (an asynchronous
// yield) so it can paint, play sound and take input.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

#include "gfx2d/image.h"
#include "platform/web/announcements.h"
#include "platform/web/canvas_bytes.h"
#include "platform/web/start_card.h"
#include "platform/web/web.h"
#include "platform/xp.h"

namespace {

// What the page shows around the canvas; the page's script reads these numbers.
enum PageState { kCard = 0, kRunning = 1, kEnded = 2, kFailed = 3 };

constexpr uint32_t kSleepSliceMilliseconds = 10;
// The driver presents the picture to these rows of the screen and never draws the bars around
// them, so the canvas holds the picture alone and the page lays it out.
constexpr int32_t kPictureTop = 80;
constexpr int32_t kPictureRows = 320;
constexpr double kTimedSeconds = 30.0;
constexpr int kMaxTimedFrames = 30 * 1000;  // a frame a millisecond for 30 s

KeyCallback keyCallback = nullptr;
WaitCallback waitCallback = nullptr;
double clockZero = 0.0;  // page milliseconds

uint8_t* surface = nullptr;  // 0x00RRGGBB words, as the contract gives them out
uint8_t* canvasBytes = nullptr;  // red, green, blue, alpha bytes, as the canvas takes them
int32_t surfaceWidth = 0;
int32_t surfaceHeight = 0;
int32_t shownTop = 0;  // the surface rows the canvas shows
int32_t shownRows = 0;
bool surfaceLocked = false;

double frameStart = 0.0;  // page milliseconds at the frame's timer reading
double frameSongTime = 0.0;
float renderTimes[kMaxTimedFrames];
int renderTimeCount = 0;
int announced = 0;  // how many of the scheduled texts the page has been given

}  // namespace

EM_JS(void, pageSetState, (int state), { velmoraPage.setState(state); });
EM_JS(int, pageStarted, (), { return velmoraPage.started ? 1 : 0; });
// The next queued key as (virtual key * 2 + pressed), or -1 when none is waiting.
EM_JS(int, pageNextKey, (), {
  const key = velmoraPage.keys.shift();
  return key === undefined ? -1 : key;
});
// The canvas takes the bytes where they are, through a view of the module's memory.
EM_JS(void, pagePresent, (const uint8_t* rgba, int width, int height), {
  velmoraPage.present(HEAPU8.buffer, rgba, width, height);
});
// 1 at the page's next animation frame; 0 when none came within a short wait (a hidden page, or
// one the browser paints no more), so that keys and sound are served meanwhile.
EM_ASYNC_JS(int, pageAwaitFrame, (), { return await velmoraPage.nextFrame(); });
EM_JS(int, pageTouchScreen, (), { return velmoraPage.touchScreen() ? 1 : 0; });
EM_JS(void, pageShowCard, (const char* title, const char* prompt), {
  velmoraPage.showCard(UTF8ToString(title), UTF8ToString(prompt));
});
EM_JS(void, pageAnnounce, (const char* text), { velmoraPage.announce(UTF8ToString(text)); });
EM_JS(void, pageMessage, (const char* text), { velmoraPage.message(UTF8ToString(text)); });

namespace {

// Delivers the keys the page queued and lets the driver top up the sound: it does so once a frame,
// and this back end may hold it here for as long as the page is hidden.
void serveKeysAndSound() {
  for (int key = pageNextKey(); key >= 0; key = pageNextKey()) {
    if (keyCallback != nullptr) keyCallback(key >> 1, key & 1);
  }
  if (waitCallback != nullptr) waitCallback();
}

// Hands the page its turn, then serves what it queued.
void yieldToPage(uint32_t milliseconds) {
  emscripten_sleep(milliseconds);
  serveKeysAndSound();
}

// One present per display frame: the next frame is drawn in the page's animation frame, before
// the browser paints it. A hidden page has none: the demo waits here, drawing nothing while keys and
// sound are still served, and draws again once the page is shown.
void waitForDisplayFrame() {
  while (pageAwaitFrame() == 0) serveKeysAndSound();
  serveKeysAndSound();
}

void showOnCanvas() {
  const uint32_t* words = reinterpret_cast<const uint32_t*>(surface) + shownTop * surfaceWidth;
  convertToCanvasBytes(words, canvasBytes, shownRows * surfaceWidth);
  pagePresent(canvasBytes, surfaceWidth, shownRows);
}

void showStartCard() {
  if (xp_display_open(640, 480, 32) != 0) return;
  Image card;
  card.wrap(surfaceWidth, surfaceHeight, surfaceWidth * 4, reinterpret_cast<uint32_t*>(surface));
  const char* prompt = startCardPrompt(pageTouchScreen() != 0);
  drawStartCard(&card, prompt);
  showOnCanvas();
  pageShowCard(startCardTitle(), prompt);
}

// Gives the page, for its live region, each text the scenes show once its time has come.
void announceTexts(double songTime) {
  for (; announced < kAnnouncementCount && songTime >= announcements[announced].time; ++announced) {
    char text[kMaxAnnouncementBytes];
    announcementText(announcements[announced], text, sizeof text);
    pageAnnounce(text);
  }
}

}  // namespace

const float* webRenderTimes() { return renderTimes; }

int webRenderTimeCount() { return renderTimeCount; }

// The page waits for a click or a key before anything starts: browsers let sound begin only after
// such a gesture, and the page's script opens the sound on it.
int xp_main(int (*demo)()) {
  showStartCard();
  pageSetState(kCard);
  while (!pageStarted()) emscripten_sleep(50);
  pageSetState(kRunning);
  const int result = demo();
  xp_shutdown();
  pageSetState(result == 0 ? kEnded : kFailed);
  return result;
}

int xp_window_open() { return 1; }

int xp_keyboard_init(KeyCallback callback) {
  keyCallback = callback;
  return 0;
}

// The page shows the text where the viewer looks; standard error also puts it in the console.
int xp_message(const char* text) {
  std::fprintf(stderr, "%s\n", text);
  pageMessage(text);
  return 0;
}

void xp_shutdown() { xp_display_close(); }

int xp_timer_init() {
  xp_timer_reset();
  return 0;
}

double xp_timer_seconds() {
  frameStart = emscripten_get_now();
  frameSongTime = (frameStart - clockZero) / 1000.0;
  return frameSongTime;
}

void xp_timer_reset() {
  clockZero = emscripten_get_now();
  renderTimeCount = 0;
  announced = 0;
}

// In short slices, so that keys are served while the demo waits.
void xp_sleep(uint32_t milliseconds) {
  const double end = emscripten_get_now() + milliseconds;
  do {
    const double left = end - emscripten_get_now();
    const uint32_t slice = left > 0.0 ? uint32_t(left) : 0;
    yieldToPage(slice > kSleepSliceMilliseconds ? kSleepSliceMilliseconds : slice);
  } while (emscripten_get_now() < end);
}

void xp_yield() { yieldToPage(0); }

void xp_wait_callback(WaitCallback callback) { waitCallback = callback; }

// Only 32 bits: the canvas takes whole pixels.
int xp_display_open(int32_t width, int32_t height, int32_t bitsPerPixel) {
  if (bitsPerPixel != 32 || width <= 0 || height <= 0) return -1;
  xp_display_close();
  const size_t bytes = size_t(width) * size_t(height) * 4;
  surface = static_cast<uint8_t*>(std::calloc(bytes, 1));
  canvasBytes = static_cast<uint8_t*>(std::calloc(bytes, 1));
  if (surface == nullptr || canvasBytes == nullptr) {
    xp_display_close();
    return -1;
  }
  surfaceWidth = width;
  surfaceHeight = height;
  const bool picture = height >= kPictureTop + kPictureRows;
  shownTop = picture ? kPictureTop : 0;
  shownRows = picture ? kPictureRows : height;
  showOnCanvas();
  return 0;
}

int xp_display_lock(uint8_t** bits, int32_t* pitch) {
  *bits = nullptr;
  *pitch = 0;
  if (surface == nullptr || surfaceLocked) return -1;
  surfaceLocked = true;
  *bits = surface;
  *pitch = surfaceWidth * 4;
  return 0;
}

int xp_display_unlock() {
  if (!surfaceLocked) return -1;
  surfaceLocked = false;
  showOnCanvas();
  if (frameSongTime < kTimedSeconds && renderTimeCount < kMaxTimedFrames) {
    renderTimes[renderTimeCount++] = float(emscripten_get_now() - frameStart);
  }
  announceTexts(frameSongTime);
  waitForDisplayFrame();
  return 0;
}

void xp_display_close() {
  std::free(surface);
  std::free(canvasBytes);
  surface = nullptr;
  canvasBytes = nullptr;
  surfaceLocked = false;
}
