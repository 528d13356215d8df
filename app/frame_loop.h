// The driver's per-frame state, the key callback and the frame loop over a timeline.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/timeline.h"
#include "platform/screen.h"

// The display, closed until start-up opens it.
extern Screen screen;
// Song time as the loop sees it: seconds since the song started, accumulated frame by frame.
extern float demoTime;
// The timer reading at the previous frame.
extern float lastTime;
// The timeline row being drawn; starts at 0 and moves by at most one row per frame.
extern int32_t currentRow;
// Written by onKey on the window side, re-read by the drawing thread on every look.
extern std::atomic<uint8_t> quitRequested;
extern std::atomic<uint8_t> paused;

// The key callback: Escape (27) asks the loop to end after the current frame; P (80) toggles the
// pause on both press and release, so the picture holds while P is down. Returns 0.
int onKey(int key, int pressed);

// Puts the five values above where a fresh process has them.
void resetFrameLoop();

// Draws and presents frames from table until its rows are exhausted or Escape was pressed: spins
// while paused, reads the timer, advances at most one row, calls the row's scene into picture and
// presents it at (0, 80) through screen. Expects demoTime and lastTime to match the timer's zero.
void runFrameLoop(Timeline* table);
