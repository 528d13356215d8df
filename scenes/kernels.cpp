// Fills the scenes' kernel table of each level and hands out the one of the level in force.
#include "scenes/kernels.h"

namespace {

// Builds one level's table by entering the switch at that level and falling through to the plain
// forms, so the forms are offered from the most specialised down. Reordering the cases would
// change which form each entry ends up with.
SceneKernels fillSceneKernels(KernelLevel level) {
  // Entries start out null, the state in which each is first offered a form.
  SceneKernels k{};
  switch (level) {
    case KernelLevel::Avx2:
#if defined(__x86_64__) && defined(__SSE2__)
      offerKernel(k.streakBlur, streakBlurAvx2);
      offerKernel(k.fillFloorBlock, fillFloorBlockAvx2);
      offerKernel(k.fillSkyBlock, fillSkyBlockAvx2);
#endif
      // AVX2 has no twin for projectTunnelRing or growTree, so at that level they come from the
      // SSE2 case.
      [[fallthrough]];
    case KernelLevel::Sse2:
#if defined(__SSE2__)
      offerKernel(k.streakBlur, streakBlurSse2);
      offerKernel(k.fillFloorBlock, fillFloorBlockSse2);
      offerKernel(k.fillSkyBlock, fillSkyBlockSse2);
      offerKernel(k.projectTunnelRing, projectTunnelRingSse2);
      offerKernel(k.growTree, growFromSse2);
#endif
      [[fallthrough]];
    // Outside any #if and reached from every level, so each entry is offered a form even in a
    // build without SSE2.
    case KernelLevel::Scalar:
      offerKernel(k.streakBlur, streakBlurScalar);
      offerKernel(k.fillFloorBlock, fillFloorBlockScalar);
      offerKernel(k.fillSkyBlock, fillSkyBlockScalar);
      offerKernel(k.projectTunnelRing, projectTunnelRingScalar);
      offerKernel(k.growTree, growFrom);
  }
  return k;
}

using SceneKernelTables = KernelTables<SceneKernels, fillSceneKernels>;

}  // namespace

const SceneKernels& sceneKernels() { return SceneKernelTables::inForce(); }

const SceneKernels* sceneKernelsAt(KernelLevel level) { return SceneKernelTables::at(level); }
