// Which instruction set every pixel kernel runs on: one processor check for the whole program, the
// cap VELMORA_KERNELS sets, a way for tests and the capture tool to force a lower level, and the
// per-level kernel tables each library fills. Every level gives the same bytes.
#pragma once

#include <cstddef>

// Ordered: each level may use the ones below it.
enum class KernelLevel { Scalar, Sse2, Avx2 };
constexpr int kKernelLevelCount = 3;

// The highest level this build and this processor run (SSE2 where the compiler targets it, as on
// every x86-64 and in a WebAssembly SIMD build; AVX2 where the processor and the system also
// support it), lowered to the level VELMORA_KERNELS names, if it names one. Checked once, with a
// warning on standard error when VELMORA_KERNELS holds anything else; safe to call from a global
// constructor.
KernelLevel bestKernelLevel();

// The level the kernels run at: the best one unless a lower one was forced.
KernelLevel kernelLevel();

// Makes every kernel run at level from its next call on; false, with nothing changed, when the
// level is above bestKernelLevel(). Meant to be called before drawing starts: a kernel already
// running finishes at the level it started with.
bool forceKernelLevel(KernelLevel level);

// "scalar", "sse2" or "avx2".
const char* kernelLevelName(KernelLevel level);

// "scalar", "sse2", "avx2" or "auto" (the best level) as a command line gives it; false for
// anything else and for a level above bestKernelLevel().
bool kernelLevelFromOption(const char* text, KernelLevel* level);

// What VELMORA_KERNELS=setting leaves of the processor's level: the lower of the two for a level's
// name, the processor's for null or empty. For a name above the processor's level or no name at
// all, writes a one-line warning (no newline) into warning[0 .. size - 1], else an empty string.
KernelLevel cappedKernelLevel(KernelLevel processor, const char* setting, char* warning,
                              size_t size);

// Sets slot to form unless a higher level has filled it already: a library's fill function offers
// each kernel from its level down to scalar, so a level that lacks one takes the one below.
template <typename F>
inline void offerKernel(F*& slot, F* form) {
  if (slot == nullptr) slot = form;
}

// One library's kernel tables, one a level up to the best, each built once by Fill(level), and
// the one of the level in force: the only place a library asks the level.
template <typename Table, Table (*Fill)(KernelLevel)>
struct KernelTables {
  static const Table& inForce() { return all()[int(kernelLevel())]; }
  // The table of level; null above bestKernelLevel().
  static const Table* at(KernelLevel level) {
    return level <= bestKernelLevel() ? &all()[int(level)] : nullptr;
  }

 private:
  static const Table* all() {
    // Levels above the best get the best one's table, so no index is ever out of reach.
    static const struct Built {
      Table table[kKernelLevelCount];
      Built() {
        for (int i = 0; i < kKernelLevelCount; ++i) table[i] = Fill(belowBest(KernelLevel(i)));
      }
    } built;
    return built.table;
  }
  static KernelLevel belowBest(KernelLevel level) {
    return level < bestKernelLevel() ? level : bestKernelLevel();
  }
};
