// The kernel level: the one processor check, and the level forced by a test or the capture tool.
#include "base/kernel_level.h"

#include <atomic>
#include <cstring>

namespace {

KernelLevel detectBestLevel() {
#if defined(__x86_64__) && defined(__SSE2__)
  // The processor data may not be filled in yet if this runs during static initialisation. The
  // check covers the system's support for the wide registers, not only the instructions.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? KernelLevel::Avx2 : KernelLevel::Sse2;
#elif defined(__SSE2__)
  return KernelLevel::Sse2;
#else
  return KernelLevel::Scalar;
#endif
}

// -1 while nothing is forced. Atomic only so that a level forced on one thread is read cleanly on
// another; no kernel depends on when it changes.
std::atomic<int> forcedLevel{-1};

}  // namespace

KernelLevel bestKernelLevel() {
  static const KernelLevel best = detectBestLevel();
  return best;
}

KernelLevel kernelLevel() {
  int forced = forcedLevel.load(std::memory_order_relaxed);
  return forced < 0 ? bestKernelLevel() : KernelLevel(forced);
}

bool forceKernelLevel(KernelLevel level) {
  if (level > bestKernelLevel()) return false;
  forcedLevel.store(int(level), std::memory_order_relaxed);
  return true;
}

const char* kernelLevelName(KernelLevel level) {
  switch (level) {
    case KernelLevel::Scalar: return "scalar";
    case KernelLevel::Sse2: return "sse2";
    case KernelLevel::Avx2: return "avx2";
  }
  return "?";
}

bool kernelLevelFromOption(const char* text, KernelLevel* level) {
  KernelLevel chosen;
  if (std::strcmp(text, "scalar") == 0) chosen = KernelLevel::Scalar;
  else if (std::strcmp(text, "sse2") == 0) chosen = KernelLevel::Sse2;
  else if (std::strcmp(text, "auto") == 0) chosen = bestKernelLevel();
  else return false;
  if (chosen > bestKernelLevel()) return false;
  *level = chosen;
  return true;
}
