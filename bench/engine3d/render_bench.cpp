// renderMesh throughput: a 2048-face geosphere filling about a third of the picture, and a lattice
// of 125 small boxes, in faces and pixels per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine3d/corner_light.h"
#include "engine3d/mesh_builders.h"
#include "engine3d/renderer.h"

namespace {

struct Stage {
  Image picture;
  Camera camera;
  PointLight light;
  Stage(float distance) {
    picture.allocate(640, 320);
    clearImage(&picture, 0);
    camera.setViewport(320, 160, 320, 160);
    camera.position.value = {0, 0, -distance};
    camera.updateView();
    light.position.value = {-200, 150, -300};
  }
};

// Pixels written by one call: drawn unlit in add mode onto black, every covering face adds 5.
template <typename Draw>
double pixelsWritten(Stage& stage, Draw draw) {
  clearImage(&stage.picture, 0);
  draw(0u, kBlendAdd);
  double total = 0;
  for (int i = 0; i < 640 * 320; ++i) total += double(stage.picture.pixels[i] & 0xFF) / 5;
  return total;
}

void setCounters(benchmark::State& state, double faces, double pixels) {
  state.counters["faces/s"] =
      benchmark::Counter(faces * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pixels/s"] =
      benchmark::Counter(pixels * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pixels"] = pixels;
}

// Arguments: blend mode (0 write, 1 add), sort (0, 1).
void BM_RenderGeosphere(benchmark::State& state) {
  Stage stage(
      250);  // the far half's outline is about 140 pixels across its radius: ~30% of the picture
  std::unique_ptr<Mesh> ball(makeGeosphere(100, 4));
  ball->rotation.value = quatFromAxisAngle({1, 1, 0}, 0.6f);
  ball->updateLocalMatrix();
  const BlendMode mode = BlendMode(state.range(0));
  const bool sort = state.range(1) != 0;
  auto draw = [&](uint32_t colour, BlendMode m) {
    renderMesh(&stage.picture, stage.camera, *ball, stage.light, colour, colour, m, sort);
  };
  double pixels = pixelsWritten(stage, draw);
  for (auto _ : state) {
    draw(0x606060, mode);
    benchmark::ClobberMemory();
  }
  setCounters(state, ball->faceCount, pixels);
}
BENCHMARK(BM_RenderGeosphere)
    ->ArgNames({"add", "sort"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1});

// 125 unit boxes on a 5 x 5 x 5 lattice, each posed and drawn with its own call, as the finale
// does.
void BM_RenderBoxLattice(benchmark::State& state) {
  Stage stage(40);
  std::unique_ptr<Mesh> box(makeBox(1, 1, 1));
  auto draw = [&](uint32_t colour, BlendMode m) {
    for (int i = 0; i < 125; ++i) {
      int ix = i % 5, iy = (i / 5) % 5, iz = i / 25;
      box->position.value = {(ix - 2) * 5.0f, (iy - 2) * 5.0f, (iz - 2) * 5.0f};
      box->rotation.value = quatFromAxisAngle({1, 2, 3}, 0.1f * float(i));
      box->updateLocalMatrix();
      renderMesh(&stage.picture, stage.camera, *box, stage.light, colour, colour, m, false);
    }
  };
  double pixels = pixelsWritten(stage, draw);
  for (auto _ : state) {
    draw(0x406080, kBlendWrite);
    benchmark::ClobberMemory();
  }
  setCounters(state, 125 * 12, pixels);
}
BENCHMARK(BM_RenderBoxLattice);

}  // namespace

// The light at each face's three corners, the plain form against the SSE2 one, on the geosphere's
// own corners and face normals as renderMesh sees them.
template <void (*kLight)(const VertexTerms* const*, const Vec3&, const ChannelColour&,
                         const ChannelColour&, LitCorners*)>
void BM_LightCorners(benchmark::State& state) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> spread(-1.0f, 1.0f);
  auto direction = [&] {
    Vec3 v{spread(random), spread(random), spread(random)};
    return vec3DivideBy(v, vec3Length(v));
  };
  std::vector<VertexTerms> terms(3 * 1024);
  std::vector<Vec3> normals(1024);
  for (VertexTerms& t : terms) {
    t.fromLight = direction();
    t.fromEye = direction();
  }
  for (Vec3& n : normals) n = direction();
  const ChannelColour colour = channels(0x606060);
  LitCorners lit;
  for (auto _ : state) {
    for (int f = 0; f < 1024; ++f) {
      const VertexTerms* corners[3] = {&terms[3 * f], &terms[3 * f + 1], &terms[3 * f + 2]};
      kLight(corners, normals[f], colour, colour, &lit);
      benchmark::DoNotOptimize(lit);
    }
  }
  state.counters["faces/s"] =
      benchmark::Counter(1024.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_TEMPLATE(BM_LightCorners, lightCornersScalar);
#if defined(__SSE2__)
BENCHMARK_TEMPLATE(BM_LightCorners, lightCornersSse2);
#endif
