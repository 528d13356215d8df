// The slab wave, dented ball and cube lattice frames allocate nothing: every allocation function of
// the process is counted around them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "finale_support.h"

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
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return operator new(size, std::nothrow); }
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

TEST(FinaleAllocation, FramesOfEveryVariantAllocateNothing) {
  setUpFinaleScenes();
  ScenePicture picture;

  // The counter itself must see allocations, or the test proves nothing.
  long before = allocations.load();
  std::unique_ptr<int> probe(new int(1));
  void* raw = std::malloc(16);
  std::free(raw);
  ASSERT_GT(allocations.load(), before);

  before = allocations.load();
  // Both smears in the dented ball's first frame; every variant of the lattice.
  waveScene(&picture.image, 87.8f, 0.0f, 0.0f, 0.016f, 0);
  waveScene(&picture.image, 97.8f, 10.0f, 0.52f, 0.016f, 0);
  blobScene(&picture.image, 107.03f, 0.0f, 0.0f, 0.016f, 0);
  blobScene(&picture.image, 115.03f, 8.0f, 0.47f, 0.016f, 0);
  for (int32_t variant = 0; variant < 4; ++variant)
    cubeScene(&picture.image, 124.23f + 5 * variant, 5.0f * variant, 0.5f, 0.016f, variant);
  EXPECT_EQ(allocations.load(), before);
}
