// Per-frame cost of the cloud floor scene and of its block fill, plain, SSE2 and AVX2.
#include <benchmark/benchmark.h>

#include "base/kernel_level.h"
#include "bench/scenes/set_up.h"
#include "scenes/cloud_floor.h"
#include "scenes/floor_fill.h"
#include "shared/globals.h"

namespace {

void floorFrame(benchmark::State& state) {
  setUpOnce();
  Image picture;
  picture.allocate(640, 320);
  int frame = 0;
  for (auto _ : state) {
    const float runTime = 19.28f * static_cast<float>(frame % 100) / 100.0f;
    floorScene(&picture, 68.52f + runTime, runTime, runTime / 19.28f, 0.016f, 0);
    benchmark::DoNotOptimize(picture.pixels[0]);
    ++frame;
  }
}
BENCHMARK(floorFrame)->Unit(benchmark::kMicrosecond);

// The 800 blocks of the frame at runTime 9, with a chosen pair of fills.
void floorBlockFill(benchmark::State& state, BlockFill floorFill, BlockFill skyFill) {
  setUpOnce();
  Image picture;
  picture.allocate(640, 320);
  floorScene(&picture, 77.52f, 9.0f, 0.5f, 0.016f, 0);  // leaves the frame's ray grid behind
  for (auto _ : state) {
    fillRayGridBlocks(&picture, floorFill, skyFill);
    benchmark::DoNotOptimize(picture.pixels[0]);
  }
}
BENCHMARK_CAPTURE(floorBlockFill, scalar, fillFloorBlockScalar, fillSkyBlockScalar)
    ->Unit(benchmark::kMicrosecond);
#if defined(__SSE2__)
BENCHMARK_CAPTURE(floorBlockFill, sse2, fillFloorBlockSse2, fillSkyBlockSse2)
    ->Unit(benchmark::kMicrosecond);
#endif
#if defined(__x86_64__) && defined(__SSE2__)
void floorBlockFillAvx2(benchmark::State& state) {
  if (bestKernelLevel() < KernelLevel::Avx2) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  floorBlockFill(state, fillFloorBlockAvx2, fillSkyBlockAvx2);
}
BENCHMARK(floorBlockFillAvx2)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
