// The fade after a stop: the song's own continuation under a falling gain, so the ramp has the
// signal's shape rather than a held level sliding down.
#include "audio/stop_ramp.h"

#include "audio/song.h"

void stopRampCapture(StopRamp* ramp, Song* song) {
  const int delivered = songRender(song, ramp->samples, kStopRampFrames);
  for (int i = 0; i < delivered; ++i) {
    // Only + and *: the same bytes on every machine. The gain reaches 0 on the ramp's last frame.
    const double t = static_cast<double>(i + 1) / kStopRampFrames;
    const double gain = 1.0 - t * t * (3.0 - 2.0 * t);
    for (int c = 0; c < 2; ++c) {
      ramp->samples[2 * i + c] = static_cast<int16_t>(ramp->samples[2 * i + c] * gain);
    }
  }
  ramp->length = delivered;
  ramp->next = 0;
}

void stopRampDrain(StopRamp* ramp, int16_t* out, int frames) {
  int i = 0;
  for (; i < frames && ramp->next < ramp->length; ++i, ++ramp->next) {
    out[2 * i] = ramp->samples[2 * ramp->next];
    out[2 * i + 1] = ramp->samples[2 * ramp->next + 1];
  }
  for (; i < frames; ++i) {
    out[2 * i] = out[2 * i + 1] = 0;
  }
}
