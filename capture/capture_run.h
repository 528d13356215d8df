// One capture: the demo's own driver over the headless back end, its frames and sound handed to
// the writers the options ask for.
#pragma once

#include <cstdint>

#include "capture/options.h"

constexpr int kCaptureSampleRate = 44100;

// The sound sample (counted from the song's start) at which frame k begins: the clock reads
// k / fps there, and the headless back end renders the song up to round(k / fps * 44100) before
// the frame is drawn.
int64_t sampleAtFrame(int64_t frame, int fps);

// Runs the demo once with options (already parsed and checked) and returns the process's exit
// code: 0 when everything asked for was written, 1 when an output or the demo failed, 2 for a
// window that lies past the demo's end, 130 when interrupted.
int runCapture(const CaptureOptions& options);
