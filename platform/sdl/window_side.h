// What the SDL back end's sources share: the window thread's request channel and its display hooks.
#pragma once

#include <SDL2/SDL.h>

// Runs work(arg) on the window thread and returns its result; runs it directly when called there or
// when no window side is running (outside xp_main).
int onWindowSide(int (*work)(void*), void* arg);

// Window thread only.
SDL_Window* currentWindow();

// The display side, window thread only: show the newest frame, draw the last one again (exposure),
// release everything; freezeForExit keeps the surface locked so that the drawing thread cannot
// write into it while the process ends.
void showNewFrame();
void redrawFrame();
void releaseDisplay();
void freezeForExit();

// The event type the drawing thread posts when a frame is ready (0 when no window side runs).
extern Uint32 frameEventType;

// The exit code when the display goes away under the demo.
constexpr int kDisplayLostExitCode = 1;

// Ends the process at once with exit code 0 once the window has been destroyed from outside; it
// touches neither the window nor the display connection. Any thread.
[[noreturn]] void endWithoutWindow();

// The window system's side of the window thread, where SDL reports nothing: after watching,
// losing the display ends the process with kDisplayLostExitCode and one line on standard error,
// and the window being destroyed from outside ends it through endWithoutWindow (X11; elsewhere
// these do nothing). Watch again whenever SDL may have remade the window; forget before destroying
// it here.
void watchWindowSystem(SDL_Window* window);
bool isWindowDestroyedFromOutside(const SDL_Event& event);
void forgetWindowSystem();

// Around a modal message box on the window thread: SIGINT and SIGTERM end the process with
// 128 + the signal, and a child process showing the box ends with it (Linux).
void beginMessageBox();
void endMessageBox();
