// Per-frame cost of every variant of the opening and world scenes: each iteration draws the next
// frame of its row at 60 frames a second, wrapping at the row's end, so the figure is the row's
// average frame.
#include <benchmark/benchmark.h>

#include "bench/scenes/set_up.h"
#include "shared/globals.h"
#include "gfx2d/font.h"
#include "scenes/opening.h"
#include "scenes/world.h"

namespace {

using Scene = void (*)(Image*, float, float, float, float, int32_t);

void sceneRow(benchmark::State& state, Scene scene, float start, float end, float runStart,
              int32_t variant) {
  setUpOnce();
  Image picture;
  picture.allocate(640, 320);
  const int frames = int((end - start) * 60.0f);
  int frame = 0;
  for (auto _ : state) {
    float time = start + frame / 60.0f;
    scene(&picture, time, time - runStart, (time - start) / (end - start), 1.0f / 60, variant);
    benchmark::DoNotOptimize(picture.pixels[0]);
    frame = (frame + 1) % frames;
  }
}

}  // namespace

BENCHMARK_CAPTURE(sceneRow, tunnel_v0, tunnelScene, 0.0f, 4.27f, 0.0f, 0);
BENCHMARK_CAPTURE(sceneRow, tunnel_v1, tunnelScene, 4.27f, 17.11f, 0.0f, 1);
BENCHMARK_CAPTURE(sceneRow, tunnel_v2, tunnelScene, 17.11f, 21.4f, 0.0f, 2);
BENCHMARK_CAPTURE(sceneRow, tunnel_v3, tunnelScene, 21.4f, 25.7f, 0.0f, 3);
BENCHMARK_CAPTURE(sceneRow, tunnel_v4, tunnelScene, 25.7f, 29.97f, 0.0f, 4);
BENCHMARK_CAPTURE(sceneRow, tunnel_v5, tunnelScene, 29.97f, 34.24f, 0.0f, 5);
BENCHMARK_CAPTURE(sceneRow, world_v0, worldScene, 34.24f, 36.52f, 34.24f, 0);
BENCHMARK_CAPTURE(sceneRow, world_v1, worldScene, 36.52f, 42.83f, 34.24f, 1);
BENCHMARK_CAPTURE(sceneRow, world_v2, worldScene, 42.83f, 49.11f, 34.24f, 2);
BENCHMARK_CAPTURE(sceneRow, world_v3, worldScene, 49.11f, 51.41f, 34.24f, 3);
