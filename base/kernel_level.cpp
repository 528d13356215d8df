// The kernel level: the one processor check, the cap VELMORA_KERNELS sets, and the level forced by
// a test or the capture tool.
#include "base/kernel_level.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

KernelLevel processorLevel() {
#if defined(__x86_64__) && defined(__SSE2__)
  // The processor data may not be filled in yet if this runs during static initialisation. The
  // check covers the system's support for the wide registers, not only the instructions.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? KernelLevel::Avx2 : KernelLevel::Sse2;
#elif defined(__SSE2__)
  // WebAssembly SIMD and i686 builds: SSE2 is part of what the compiler was told to target.
  return KernelLevel::Sse2;
#else
  return KernelLevel::Scalar;
#endif
}

KernelLevel detectBestLevel() {
  char warning[160];
  KernelLevel best =
      cappedKernelLevel(processorLevel(), std::getenv("VELMORA_KERNELS"), warning, sizeof warning);
  if (warning[0] != '\0') std::fprintf(stderr, "velmora: %s\n", warning);
  return best;
}

// -1 while nothing is forced. Atomic only so that a level forced on one thread is read cleanly on
// another; no kernel depends on when it changes.
std::atomic<int> forcedLevel{-1};

bool levelFromName(const char* text, KernelLevel* level) {
  for (int i = 0; i < kKernelLevelCount; ++i) {
    if (std::strcmp(text, kernelLevelName(KernelLevel(i))) == 0) {
      *level = KernelLevel(i);
      return true;
    }
  }
  return false;
}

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
  KernelLevel chosen = bestKernelLevel();
  if (std::strcmp(text, "auto") != 0 && !levelFromName(text, &chosen)) return false;
  if (chosen > bestKernelLevel()) return false;
  *level = chosen;
  return true;
}

KernelLevel cappedKernelLevel(KernelLevel processor, const char* setting, char* warning,
                              size_t size) {
  if (size > 0) warning[0] = '\0';
  if (setting == nullptr || setting[0] == '\0') return processor;
  KernelLevel named;
  if (!levelFromName(setting, &named)) {
    std::snprintf(warning, size,
                  "VELMORA_KERNELS=%.32s is not scalar, sse2 or avx2; the kernels run at %s",
                  setting, kernelLevelName(processor));
    return processor;
  }
  if (named > processor) {
    std::snprintf(warning, size,
                  "VELMORA_KERNELS=%s: this machine has no %s; the kernels run at %s", setting,
                  kernelLevelName(named), kernelLevelName(processor));
    return processor;
  }
  return named;
}
