// renderMesh allocates nothing: every allocation function of the process is counted around calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine3d/mesh_builders.h"
#include "engine3d/renderer.h"
#include "tests/support/allocation_count.h"

TEST(RenderAllocation, RenderMeshAllocatesNothing) {
  Image picture;
  picture.allocate(640, 320);
  clearImage(&picture, 0);
  Camera camera;
  camera.setViewport(320, 160, 320, 160);
  camera.position.value = {0, 0, -250};
  camera.updateView();
  PointLight light;
  std::unique_ptr<Mesh> ball(makeGeosphere(100, 4));
  ball->rotation.value = quatFromAxisAngle({1, 1, 0}, 0.7f);
  ball->updateLocalMatrix();
  std::unique_ptr<Mesh> box(makeBox(30, 20, 10));
  box->position.value = {0, 0, -150};  // straddles the near plane: the clipper runs too
  box->updateLocalMatrix();

  // Without this check, a counter that misses allocations would read 0 below and the test would
  // pass for nothing.
  ASSERT_TRUE(countingSeesAllocations());

  // Counting starts only now, since the picture and both meshes are allocated above.
  startCountingAllocations();
  // Pass 0 draws in list order and pass 1 turns the depth sort on, so both paths are counted.
  for (int sort = 0; sort < 2; ++sort) {
    renderMesh(&picture, camera, *ball, light, 0x808080, 0xFFFFFF, kBlendWrite, sort != 0);
    renderMesh(&picture, camera, *ball, light, 0x808080, 0xFFFFFF, kBlendAdd, sort != 0);
    renderMesh(&picture, camera, *box, light, 0x406080, 0xFFFFFF, kBlendWrite, sort != 0);
  }
  // Stopped before the expectations, so that nothing they allocate is counted.
  stopCountingAllocations();
  EXPECT_EQ(countedAllocations(), 0);

  // The picture was cleared to 0, so a nonzero pixel was drawn; more than 10000 of the 204800
  // shows that the calls did real work.
  long drawn = 0;
  for (int i = 0; i < 640 * 320; ++i) drawn += picture.pixels[i] != 0;
  EXPECT_GT(drawn, 10000);
}
