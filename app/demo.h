// The driver's entry and its start-up: font, timeline, scene set-ups, devices, song, frame loop.
#pragma once

// Runs the whole demo: 0 after it played to its end or Escape ended it, -1 when start-up failed
// (the reason was already shown or written to standard error).
int runDemo();

// The scenes' set-ups, once each, in the driver's fixed order; the font must be cut first
// (buildFont). runDemo calls it; the benchmarks and the frame-writing programs call it to draw
// scenes as the demo does, without the driver.
void setUpScenes();

// Starts the devices in a fixed order: file callbacks, sound system (kMixRate, 32 channels), song,
// screen (640 x 480, which opens the window), timer, keyboard. Stops at the first failure with false;
// the screen, timer and keyboard failures show a message, the sound and module ones write a line to
// standard error. What started before a failure is left to the process's end.
bool initSystems();
