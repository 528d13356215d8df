// The last few milliseconds of a song that is stopped while it sounds, faded to silence: an output
// plays them after the song, so that its signal never steps from a sounding level to zero.
#pragma once

#include <cstdint>

struct Song;

constexpr int kStopRampFrames = 256;  // 5.8 ms at 44.1 kHz

struct StopRamp {
  int16_t samples[2 * kStopRampFrames] = {};  // interleaved stereo
  int length = 0;                             // frames held
  int next = 0;                               // frames already handed out
};

// Renders the song on from where it stands for kStopRampFrames and fades that to zero (a smooth
// step, whose slope is at most 1.5 / kStopRampFrames). The ramp keeps no reference to the song.
void stopRampCapture(StopRamp* ramp, Song* song);
// Writes the rest of the ramp into the first frames of out (interleaved), silence after it.
void stopRampDrain(StopRamp* ramp, int16_t* out, int frames);
// Frames of the ramp not yet handed out.
inline int stopRampLeft(const StopRamp* ramp) { return ramp->length - ramp->next; }
// Drops whatever is left: the output starts a song afresh.
inline void stopRampClear(StopRamp* ramp) { ramp->length = ramp->next = 0; }
