// renderMesh allocates nothing: every allocation function of the process is counted around calls.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine3d/mesh_builders.h"
#include "engine3d/renderer.h"

static std::atomic<long> allocations{0};

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
// Out of line so that the compiler, seeing operator new's pointer reach free, does not warn of a
// mismatch: these replacements are the matching pair.
[[gnu::noinline]] static void releaseMemory(void* p) noexcept { std::free(p); }
void operator delete(void* p) noexcept { releaseMemory(p); }
void operator delete[](void* p) noexcept { releaseMemory(p); }
void operator delete(void* p, std::size_t) noexcept { releaseMemory(p); }
void operator delete[](void* p, std::size_t) noexcept { releaseMemory(p); }

// Under AddressSanitizer malloc belongs to the sanitizer's runtime, so only operator new is
// counted there; elsewhere the C allocation functions are replaced as well, forwarding to glibc.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* malloc(std::size_t size) {
  ++allocations;
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  ++allocations;
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
  ++allocations;
  return __libc_realloc(p, size);
}
}
#endif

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

  // The counter itself must see allocations, or the test proves nothing.
  long before = allocations.load();
  std::unique_ptr<int> probe(new int(1));
  void* raw = std::malloc(16);
  std::free(raw);
  ASSERT_GT(allocations.load(), before);

  before = allocations.load();
  for (int sort = 0; sort < 2; ++sort) {
    renderMesh(&picture, camera, *ball, light, 0x808080, 0xFFFFFF, kBlendWrite, sort != 0);
    renderMesh(&picture, camera, *ball, light, 0x808080, 0xFFFFFF, kBlendAdd, sort != 0);
    renderMesh(&picture, camera, *box, light, 0x406080, 0xFFFFFF, kBlendWrite, sort != 0);
  }
  EXPECT_EQ(allocations.load(), before);

  long drawn = 0;
  for (int i = 0; i < 640 * 320; ++i) drawn += picture.pixels[i] != 0;
  EXPECT_GT(drawn, 10000);
}
