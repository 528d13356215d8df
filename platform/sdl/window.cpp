// The window side over SDL: the first thread serves the window and its events while the demo draws
// on a second; keyboard, message box, shutdown and the end of the process when the window goes.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <SDL2/SDL_syswm.h>
#endif

#include "base/standard_descriptors.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/window_side.h"
#include "platform/xp.h"

Uint32 frameEventType = 0;

namespace {

// Requests from the drawing thread travel as SDL user events carrying a pointer to one of these;
// the drawing thread waits until the window thread has run the work.
struct Request {
  int (*work)(void*) = nullptr;
  void* arg = nullptr;
  int result = 0;
  bool done = false;
};

std::mutex requestMutex;
std::condition_variable requestDone;
Uint32 requestEventType = 0;
std::atomic<bool> windowSideRunning{false};
std::atomic<bool> demoEnded{false};
SDL_threadID windowThread = 0;

SDL_Window* window = nullptr;             // window thread only
std::atomic<bool> windowExists{false};    // the drawing thread's view of window
std::atomic<KeyCallback> keyCallback{nullptr};
bool keyDown[256] = {};                   // window thread only: presses the callback saw, unreleased
// Counts the key calls made, so that a drawing thread waiting on a key flag sleeps until one comes.
std::mutex keyMutex;
std::condition_variable keyArrived;
unsigned keyCalls = 0;
bool exitHandlerRegistered = false;       // drawing thread only

// SDL falls back to its offscreen or dummy driver when there is no X11 or Wayland display; the demo
// would then run unseen, so those count as no display unless someone asked for them by name.
bool isInvisibleDriver(const char* name) {
  return name == nullptr || std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 ||
         std::strcmp(name, "evdev") == 0;
}

int openWindow(void*) {
  if (window != nullptr) return 1;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
  if (std::getenv("SDL_VIDEODRIVER") == nullptr && isInvisibleDriver(SDL_GetCurrentVideoDriver())) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 0;
  }
  // Desktop full screen keeps the monitor's mode. The window is made at the desktop's size at the
  // origin because without a window manager (Xvfb) nobody would resize or place it.
  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 0;
  }
  window = SDL_CreateWindow("Velmora", 0, 0, desktop.w, desktop.h,
                            SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_SHOWN);
  if (window == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 0;
  }
  SDL_ShowCursor(SDL_DISABLE);
  watchWindowSystem(window);
  windowExists = true;
  return 1;
}

int closeWindow(void*) {
  releaseDisplay();
  if (window != nullptr) {
    forgetWindowSystem();
    SDL_DestroyWindow(window);
    window = nullptr;
    windowExists = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  return 0;
}

// The window went away from outside while the demo may be mid-frame: like the process it replaces,
// end everything at once with success, without running exit handlers under the drawing thread.
[[noreturn]] void endFromOutside() {
  freezeForExit();
  if (window != nullptr) {
    forgetWindowSystem();
    SDL_DestroyWindow(window);
  }
  endWithoutWindow();
}

struct MessageArgs {
  const char* text;
};

int showMessage(void* arg) {
  const char* text = static_cast<MessageArgs*>(arg)->text;
  // Written first, so that a terminal has it while the box waits.
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
#ifdef _WIN32
  // The system's own box, owned by the window while there is one. SDL's box would report success
  // even where none could be shown (no desktop), and the text would be lost.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  HWND owner = window != nullptr && SDL_GetWindowWMInfo(window, &info) ? info.info.win.window
                                                                       : GetForegroundWindow();
  MessageBoxA(owner, text, "Velmora message", MB_OK);
#else
  beginMessageBox();
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Velmora message", text, window);
  endMessageBox();
#endif
  return 0;
}

void callKey(KeyCallback callback, int key, int pressed) {
  callback(key, pressed);
  std::lock_guard<std::mutex> lock(keyMutex);
  ++keyCalls;
  keyArrived.notify_all();
}

void onKeyEvent(const SDL_KeyboardEvent& event) {
  int key = virtualKeyFromSdl(event.keysym.sym) & 0xff;
  KeyCallback callback = keyCallback.load();
  if (event.type == SDL_KEYDOWN) {
    // A held key repeats; the callback sees only the first press. A repeated Escape, or Escape
    // while nobody listens, closes the window.
    if (callback != nullptr && !event.repeat) {
      if (key != 0) callKey(callback, key, 1);
      keyDown[key] = key != 0;
    } else if (key == 27) {
      endFromOutside();
    }
  } else if (callback != nullptr && key != 0 && keyDown[key]) {
    // Only presses it saw are released, once: the callback toggles on releases too.
    keyDown[key] = false;
    callKey(callback, key, 0);
  }
}

// A window without the focus hears no more releases: every key it saw go down counts as released.
void releaseAllKeys() {
  KeyCallback callback = keyCallback.load();
  for (int key = 1; key < 256; ++key) {
    if (!keyDown[key]) continue;
    keyDown[key] = false;
    if (callback != nullptr) callKey(callback, key, 0);
  }
}

void serveWindow() {
  // The timeout only matters if the drawing thread's wake-up event could not be queued.
  while (!demoEnded) {
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, 100)) continue;
    if (event.type == requestEventType) {
      Request* request = static_cast<Request*>(event.user.data1);
      int result = request->work(request->arg);
      std::lock_guard<std::mutex> lock(requestMutex);
      request->result = result;
      request->done = true;
      requestDone.notify_all();
    } else if (event.type == frameEventType) {
      showNewFrame();
    } else if (event.type == SDL_QUIT) {
      endFromOutside();
    } else if (isWindowDestroyedFromOutside(event)) {
      endWithoutWindow();
    } else if (event.type == SDL_WINDOWEVENT) {
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) endFromOutside();
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseAllKeys();
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        redrawFrame();
      }
    } else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
      if (window != nullptr) onKeyEvent(event.key);
    }
  }
}

}  // namespace

void endWithoutWindow() {
  std::fflush(nullptr);
#ifdef _WIN32
  // Not ExitProcess, which is what _Exit does there: it runs every library's detach code on this
  // thread while the other threads are being ended, and under Wine a thread's own clean-up at that
  // moment now and then hit a double free, so a close ended in a crash. TerminateProcess ends every
  // thread at once and runs no detach code; the streams are flushed above.
  TerminateProcess(GetCurrentProcess(), 0);
#endif
  std::_Exit(0);
}

int onWindowSide(int (*work)(void*), void* arg) {
  if (!windowSideRunning || SDL_ThreadID() == windowThread) return work(arg);
  Request request;
  request.work = work;
  request.arg = arg;
  SDL_Event event{};
  event.type = requestEventType;
  event.user.data1 = &request;
  if (SDL_PushEvent(&event) != 1) return -1;
  std::unique_lock<std::mutex> lock(requestMutex);
  requestDone.wait(lock, [&] { return request.done; });
  return request.result;
}

SDL_Window* currentWindow() { return window; }

int xp_main(int (*demo)()) {
  openClosedStandardDescriptors();
  if (SDL_Init(SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "velmora: SDL did not start: %s\n", SDL_GetError());
    return -1;
  }
  requestEventType = SDL_RegisterEvents(2);
  if (requestEventType == Uint32(-1)) {
    std::fprintf(stderr, "velmora: SDL has no room for the window side's events\n");
    return -1;
  }
  frameEventType = requestEventType + 1;
  windowThread = SDL_ThreadID();
  demoEnded = false;
  windowSideRunning = true;

  int result = -1;
  std::thread drawing([&] {
    result = demo();
    demoEnded = true;
    SDL_Event wake{};
    wake.type = frameEventType;
    SDL_PushEvent(&wake);
  });
  serveWindow();
  drawing.join();
  windowSideRunning = false;
  return result;
}

int xp_window_open() {
  if (windowExists) return 1;
  // Registered before the window exists so that it runs ahead of every exit handler registered
  // earlier, the global objects' destructors among them.
  if (!exitHandlerRegistered) {
    std::atexit(xp_shutdown);
    exitHandlerRegistered = true;
  }
  return onWindowSide(openWindow, nullptr) == 1 ? 1 : 0;
}

int xp_keyboard_init(KeyCallback callback) {
  if (!windowExists && xp_window_open() == 0) return -1;
  keyCallback = callback;
  return 0;
}

// Until the next key call, or 10 ms at most: a key that came just before the wait began is then
// seen a little late, never missed.
void xp_yield() {
  std::unique_lock<std::mutex> lock(keyMutex);
  const unsigned seen = keyCalls;
  keyArrived.wait_for(lock, std::chrono::milliseconds(10), [&] { return keyCalls != seen; });
}

int xp_message(const char* text) {
  MessageArgs args{text};
  onWindowSide(showMessage, &args);
  return 0;
}

// The window thread serves the window, so no routine here keeps the drawing thread waiting long.
void xp_wait_callback(WaitCallback) {}

void xp_shutdown() { onWindowSide(closeWindow, nullptr); }
