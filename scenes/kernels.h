// The scenes' own kernels: one table a kernel level, the forms behind it beside their scenes.
#pragma once

#include <cstdint>

#include "base/kernel_level.h"
#include "scenes/floor_fill.h"
#include "scenes/opening.h"
#include "scenes/streak_blur.h"
#include "scenes/tree.h"

// Every entry gives the same bits in every table; each is described beside its plain form.
struct SceneKernels {
  void (*streakBlur)(uint32_t* pixels, int32_t pitch, int32_t width, int32_t height,
                     const StreakParams& params);
  void (*fillFloorBlock)(uint32_t* pixels, int width);
  void (*fillSkyBlock)(uint32_t* pixels, int width);
  void (*projectTunnelRing)(const Camera& camera, const Vec3& centre, const Vec3& a, const Vec3& b,
                            TunnelPoint* out);
  TreeWalk growTree;
};

// The table of the kernel level in force (base/kernel_level.h).
const SceneKernels& sceneKernels();
// The table of one level; null above the best this machine runs.
const SceneKernels* sceneKernelsAt(KernelLevel level);
