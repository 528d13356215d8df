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
