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

// Puts the five values above, and the clock's shift onto the sound, where a fresh process has them.
void resetFrameLoop();

// Draws and presents frames from table until its rows are exhausted or Escape was pressed: waits
// while paused (Escape ends the wait and the loop), reads the clock, advances at most one row,
// calls the row's scene into picture and presents it at (0, 80) through screen. Expects demoTime
// and lastTime to match the timer's zero. The clock is the timer, pumping the sound output on each
// reading, except where it has parted from the song heard (musicHeardSeconds of song) by more than
// 20 ms: then the heard position is the song time, and the timer is read from there on. Song time
// never decreases from one frame to the next.
void runFrameLoop(Timeline* table);
