// One capture: the demo's own driver over the headless back end, its frames and sound handed to
// the writers the options ask for.
#pragma once

#include <cstdint>

#include "capture/options.h"

// The sound sample (counted from the song's start) at which frame k begins: the clock reads
// k / fps there, and the driver renders the song up to round(k / fps * kMixRate) before the frame
// is drawn.
int64_t sampleAtFrame(int64_t frame, int fps);

// Runs the demo once with options (already parsed and checked) and returns the process's exit
// code: 0 when everything asked for was written, 1 when an output or the demo failed, 2 for a
// window with no frame in it and for outputs that name something other than a regular file or the
// same file twice, 128 + the signal's number when interrupted (SIGHUP, SIGINT, SIGQUIT, SIGTERM).
// Outputs are all or nothing: none replaces an older file unless every one was written.
int runCapture(const CaptureOptions& options);
