// Counts heap allocations made while counting is switched on, from any thread: a test executable
// that links allocation_count.cpp replaces the global operator new and, outside AddressSanitizer,
// malloc and its relatives.
#pragma once

#include <cstddef>
#include <cstdint>

// True when malloc, calloc, realloc and the aligned forms are counted too. AddressSanitizer owns
// malloc, so under it only operator new is counted.
bool allocationCountIncludesMalloc();

void startCountingAllocations();
void stopCountingAllocations();
int64_t countedAllocations();

// Whether the counter sees a probe's own allocations (one new, and one malloc where those are
// counted): without it a count of 0 proves nothing. Leaves counting off.
bool countingSeesAllocations();

// What the first few counted allocations were, for the failure message: size, the frame's timeline
// row (as given by the tag the test sets) and the call stack.
constexpr int kRecordedAllocations = 4;
constexpr int kRecordedFrames = 24;
struct AllocationRecord {
  size_t size;
  int32_t tag;
  int depth;
  void* stack[kRecordedFrames];
};
void setAllocationTag(int32_t tag);
int recordedAllocationCount();
const AllocationRecord& recordedAllocation(int i);
// Writes the records' call stacks to standard error, without allocating.
void printRecordedAllocations();
