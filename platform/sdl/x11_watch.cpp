// The window side's watch on X11: the process ends cleanly when the X server or its window goes.
#include "platform/sdl/window_side.h"

#if VELMORA_X11
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>

namespace {

// Written by the window thread; read by the error handler, which also runs on the drawing thread
// for the wake-up events SDL sends to the window from there.
std::atomic<::Window> watchedWindow{0};
std::atomic<XErrorHandler> earlierErrorHandler{nullptr};

// Xlib calls this once the connection is broken and would then exit through the exit handlers,
// which talk to the dead connection again while the drawing thread renders on: end here instead.
int onDisplayLost(Display*) {
  static const char kLine[] = "velmora: the display was lost\n";
  ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  (void)written;
  _exit(kDisplayLostExitCode);
}

// Once the window is destroyed from outside, every request that names it fails. Called inside
// Xlib with the connection locked, so it makes no X request of its own.
int onX11Error(Display* display, XErrorEvent* error) {
  const ::Window watched = watchedWindow;
  if (watched != 0 && error->resourceid == watched &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    endWithoutWindow();
  }
  const XErrorHandler earlier = earlierErrorHandler;
  return earlier != nullptr ? earlier(display, error) : 0;
}

}  // namespace

void watchWindowSystem(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  watchedWindow = info.info.x11.window;
  // Called again when the renderer remakes the window. SDL restores the handler it found when
  // video shuts down, so a later start puts this one over SDL's own again.
  XSetIOErrorHandler(onDisplayLost);
  const XErrorHandler previous = XSetErrorHandler(onX11Error);
  if (previous != onX11Error) earlierErrorHandler = previous;
  // The destruction itself arrives only as a raw X event; it matters while nothing is drawn (P
  // held), when no failing request would tell.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool isWindowDestroyedFromOutside(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || watchedWindow == 0) return false;
  const SDL_SysWMmsg* message = event.syswm.msg;
  if (message->subsystem != SDL_SYSWM_X11 || message->msg.x11.event.type != DestroyNotify) {
    return false;
  }
  // SDL itself destroys the X window when it remakes it (for an OpenGL renderer, even one that
  // then fails): only the window in use now counts.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  return currentWindow() != nullptr && SDL_GetWindowWMInfo(currentWindow(), &info) &&
         message->msg.x11.event.xdestroywindow.window == info.info.x11.window;
}

void forgetWindowSystem() { watchedWindow = 0; }

#else

// Elsewhere there is no X11 connection to watch.
void watchWindowSystem(SDL_Window*) {}
bool isWindowDestroyedFromOutside(const SDL_Event&) { return false; }
void forgetWindowSystem() {}

#endif
