// Per-frame cost of the trees and tower scene, each variant, and of regrowing the largest tree.
#include <benchmark/benchmark.h>

#include "bench/scenes/set_up.h"
#include "scenes/trees_tower.h"
#include "shared/globals.h"

namespace {

// Frames walk through the row so the trees' opening and the camera orbits vary as in the demo.
void treeFrame(benchmark::State& state) {
  setUpOnce();
  const int variant = static_cast<int>(state.range(0));
  const float starts[] = {51.41f, 55.70f, 64.24f}, durations[] = {4.29f, 8.54f, 4.28f};
  // Variant 2 stops drawing trees at progress 0.891; its frames stay before that.
  const float span = variant == 2 ? 0.85f : 1.0f;
  Image picture;
  picture.allocate(640, 320);
  int frame = 0;
  for (auto _ : state) {
    const float progress = span * static_cast<float>(frame % 100) / 100.0f;
    const float time = starts[variant] + progress * durations[variant];
    treeScene(&picture, time, time - 51.41f, progress, 0.016f, variant);
    benchmark::DoNotOptimize(picture.pixels[0]);
    ++frame;
  }
}
BENCHMARK(treeFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void regrowLargestTree(benchmark::State& state) {
  Tree tree;
  tree.branching = 3;
  tree.depth = 7;
  tree.lengthFactor = 0.7f;
  tree.spread = 0.5f;
  tree.build();
  for (auto _ : state) {
    tree.grow(0, tree.depth);
    benchmark::DoNotOptimize(tree.nodes[tree.nodeCount - 1].direction.x);
  }
}
BENCHMARK(regrowLargestTree)->Unit(benchmark::kMicrosecond);

}  // namespace
