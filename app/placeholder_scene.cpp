// The stand-in scene: clears the picture to a colour that drifts with song time, never black, so
// that one can see the picture move, hold and end.
#include "app/placeholder_scene.h"

#include <cmath>

static uint32_t channel(float time, float phase) {
  return 48u + uint32_t(160.0f * (0.5f + 0.5f * std::sin(1.7f * time + phase)));
}

void placeholderScene(Image* picture, float time, float, float, float, int32_t) {
  // Three phases a third of a turn apart: whenever one channel is at a turning point, the others
  // are moving.
  uint32_t colour = channel(time, 0.0f) << 16 | channel(time, 2.094f) << 8 | channel(time, 4.189f);
  clearImage(picture, colour);
}
