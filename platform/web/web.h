// The browser back end's own side: the frame times the page reads to show the demo's speed.
#pragma once

extern "C" {

// Render times in milliseconds (from the frame's timer reading to the end of its present) of the
// frames drawn in the first 30 s of song time, in drawing order; webRenderTimeCount of them.
const float* webRenderTimes();
int webRenderTimeCount();
}
