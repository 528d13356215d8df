// The counting allocator: global operator new (all forms) and, where the C library allows it, malloc
// and its relatives, each counted while the switch is on and then served by the C library.
#include "tests/support/allocation_count.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

// The sanitizers serve malloc themselves; one replaced here would bypass their bookkeeping.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMORA_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang answers through __has_feature; the test is nested because a preprocessor without that
// operator could not parse the call in the same condition.
#define VELMORA_COUNT_MALLOC 0
#endif
#endif
#ifndef VELMORA_COUNT_MALLOC
#define VELMORA_COUNT_MALLOC 1
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<int64_t> allocations{0};
// Keeps its value across startCountingAllocations(), which resets the two counters but not the
// tag.
std::atomic<int32_t> currentTag{-1};
// The next free record slot. It keeps rising past the array's end, so readers must clamp it.
std::atomic<int> recording{0};
AllocationRecord records[kRecordedAllocations];

// backtrace() loads the unwinder on its first call, which allocates: done once before counting.
void warmUpBacktrace() {
  static bool warm = false;
  if (warm) return;
  warm = true;
  void* frames[4];
  backtrace(frames, 4);
}

// Runs inside the allocation functions themselves, so it must not allocate while the flag is on:
// it uses atomics and the fixed array alone.
void noteAllocation(size_t size) {
  if (!counting.load(std::memory_order_relaxed)) return;
  allocations.fetch_add(1, std::memory_order_relaxed);
  // fetch_add hands concurrent threads different slots, so two of them never fill the same record.
  int slot = recording.fetch_add(1, std::memory_order_relaxed);
  if (slot >= kRecordedAllocations) return;
  AllocationRecord& record = records[slot];
  record.size = size;
  record.tag = currentTag.load(std::memory_order_relaxed);
  // Not counted twice: the unwinder is already loaded, and the flag keeps a nested call quiet.
  counting.store(false);
  record.depth = backtrace(record.stack, kRecordedFrames);
  counting.store(true);
}

}  // namespace

bool allocationCountIncludesMalloc() { return VELMORA_COUNT_MALLOC != 0; }

void startCountingAllocations() {
  // Comes before the flag goes up, or the unwinder's own loading would be counted.
  warmUpBacktrace();
  allocations = 0;
  recording = 0;
  counting = true;
}

void stopCountingAllocations() { counting = false; }

int64_t countedAllocations() { return allocations.load(); }

void setAllocationTag(int32_t tag) { currentTag.store(tag, std::memory_order_relaxed); }

// Ten counted allocations leave recording at 10, but with four slots the answer is 4.
int recordedAllocationCount() {
  int n = recording.load();
  return n < kRecordedAllocations ? n : kRecordedAllocations;
}

// The new counts once because newBlock() lowers the flag around its inner malloc; the direct
// malloc adds the second where malloc is replaced. The counters keep the probe's figures until the
// next start.
bool countingSeesAllocations() {
  startCountingAllocations();
  std::unique_ptr<int> probe(new int(1));
  void* volatile raw = std::malloc(16);  // volatile: the pair must not be optimised away
  std::free(raw);
  stopCountingAllocations();
  return countedAllocations() == (allocationCountIncludesMalloc() ? 2 : 1);
}

// The index is not checked: it must lie below recordedAllocationCount(). The record is overwritten
// by a later counting run.
const AllocationRecord& recordedAllocation(int i) { return records[i]; }

void printRecordedAllocations() {
  for (int i = 0; i < recordedAllocationCount(); ++i) {
    const AllocationRecord& record = records[i];
    char line[96];
    // The longest line is 70 characters (20 digits of size, 11 of row), so n stays below the 96 of
    // the buffer.
    int n = std::snprintf(line, sizeof line, "allocation of %zu bytes in timeline row %d:\n",
                          record.size, int(record.tag));
    if (n > 0) (void)!write(2, line, size_t(n));
    backtrace_symbols_fd(record.stack, record.depth, 2);
  }
}

#if VELMORA_COUNT_MALLOC
extern "C" {
// The C library's own entry points, declared here by hand; calling them keeps the replacements
// below from calling themselves.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size) {
  noteAllocation(size);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  // The product is for the record alone; the C library gets both factors and judges overflow
  // itself.
  noteAllocation(count * size);
  return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
  noteAllocation(size);
  return __libc_realloc(block, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  noteAllocation(size);
  return __libc_memalign(alignment, size);
}
void* memalign(size_t alignment, size_t size) {
  noteAllocation(size);
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  noteAllocation(size);
  void* block = __libc_memalign(alignment, size);
  // The error is returned, as POSIX has it, and *out stays untouched.
  if (block == nullptr) return 12;  // ENOMEM
  *out = block;
  return 0;
}
// Replaced together with malloc so that blocks go back to the allocator they came from; frees are
// not counted.
void free(void* block) { __libc_free(block); }
}
#endif

// operator new serves from malloc below the count, so one allocation counts once either way.
namespace {
void* newBlock(size_t size) {
  noteAllocation(size);
  // The old value is restored afterwards, not simply true, so a new made while counting is off
  // does not switch it on.
  bool was = counting.exchange(false);
  // malloc(0) may return null, which the check below would take for exhausted memory.
  void* block = std::malloc(size == 0 ? 1 : size);
  counting = was;
  if (block == nullptr) std::abort();
  return block;
}
void* newAlignedBlock(size_t size, std::align_val_t alignment) {
  noteAllocation(size);
  bool was = counting.exchange(false);
  // posix_memalign refuses alignments below a pointer's size: with 8-byte pointers a request for 4
  // becomes 8.
  size_t a = size_t(alignment) < sizeof(void*) ? sizeof(void*) : size_t(alignment);
  void* block = nullptr;
  if (posix_memalign(&block, a, size == 0 ? 1 : size) != 0) block = nullptr;
  counting = was;
  if (block == nullptr) std::abort();
  return block;
}
}  // namespace

void* operator new(size_t size) { return newBlock(size); }
void* operator new[](size_t size) { return newBlock(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return newBlock(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return newBlock(size); }
void* operator new(size_t size, std::align_val_t a) { return newAlignedBlock(size, a); }
void* operator new[](size_t size, std::align_val_t a) { return newAlignedBlock(size, a); }
// Every form of new above ends in malloc or posix_memalign, and free takes blocks from both, so
// size and alignment can be ignored.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { std::free(block); }
