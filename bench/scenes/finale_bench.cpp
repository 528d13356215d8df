// Per-frame cost of the slab wave, dented ball and cube lattice scenes, one benchmark per variant.
#include <benchmark/benchmark.h>

#include "../../tests/scenes/finale_support.h"

namespace {

ScenePicture& benchPicture() {
  static ScenePicture picture;
  setUpFinaleScenes();
  return picture;
}

// Frames spread over the row, so each iteration's cost is that of the row as a whole.
template <typename Scene>
void runRow(benchmark::State& state, Scene scene, float start, float runStart, float duration, int32_t variant) {
  Image* picture = &benchPicture().image;
  int frame = 0;
  for (auto _ : state) {
    float progress = float(frame % 64) / 64;
    float time = start + progress * duration;
    scene(picture, time, time - runStart, progress, 0.016f, variant);
    benchmark::DoNotOptimize(picture->pixels[0]);
    ++frame;
  }
}

void BM_SlabWave(benchmark::State& state) { runRow(state, waveScene, 87.8f, 87.8f, 19.23f, 0); }
void BM_DentedBall(benchmark::State& state) { runRow(state, blobScene, 107.03f, 107.03f, 17.2f, 0); }
void BM_CubeLattice(benchmark::State& state) {
  const float starts[4] = {124.23f, 132.74f, 141.32f, 143.0f};
  const float durations[4] = {8.51f, 8.58f, 1.68f, 1.0f};
  int32_t variant = int32_t(state.range(0));
  runRow(state, cubeScene, starts[variant], 124.23f, durations[variant], variant);
}

}  // namespace

BENCHMARK(BM_SlabWave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DentedBall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubeLattice)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
