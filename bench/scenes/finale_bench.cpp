// Per-frame cost of the slab wave, dented ball and cube lattice scenes, one benchmark per variant.
#include <benchmark/benchmark.h>

#include "bench/scenes/set_up.h"
#include "app/timeline.h"
#include "scenes/cube_lattice.h"
#include "scenes/dented_ball.h"
#include "scenes/opening.h"
#include "scenes/slab_wave.h"
#include "shared/globals.h"

namespace {

// Frames spread over a timeline row at the times the driver would pass, so each iteration's cost
// is that of the row as a whole.
void runRow(benchmark::State& state, int rowIndex) {
  setUpOnce();
  prepareTimeline(&timeline);
  const TimelineEntry& row = timeline.rows[rowIndex];
  const float start = rowStart(timeline, rowIndex);
  int frame = 0;
  for (auto _ : state) {
    float progress = float(frame % 64) / 64;
    float time = start + progress * row.duration;
    row.function(&picture, time, time - row.runStart, progress, 0.016f, row.variant);
    benchmark::DoNotOptimize(picture.pixels[0]);
    ++frame;
  }
}

void BM_SlabWave(benchmark::State& state) { runRow(state, 14); }
void BM_DentedBall(benchmark::State& state) { runRow(state, 15); }
// The argument is the variant: rows 16 to 19.
void BM_CubeLattice(benchmark::State& state) { runRow(state, 16 + int(state.range(0))); }

}  // namespace

BENCHMARK(BM_SlabWave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DentedBall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubeLattice)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
