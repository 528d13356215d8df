// Which instruction set every pixel kernel runs on: one processor check for the whole program, and
// a way for tests and the capture tool to force a lower level. Every level gives the same bytes.
#pragma once

// Ordered: each level may use the ones below it.
enum class KernelLevel { Scalar, Sse2, Avx2 };

// The highest level this build and this processor run: SSE2 where the compiler targets it (the
// x86-64 baseline), AVX2 where the processor and the system also support it. Checked once; safe
// to call from a global constructor.
KernelLevel bestKernelLevel();

// The level the kernels run at: the best one unless a lower one was forced.
KernelLevel kernelLevel();

// Makes every kernel run at level from its next call on; false, with nothing changed, when the
// level is above bestKernelLevel(). Meant to be called before drawing starts: a kernel already
// running finishes at the level it started with.
bool forceKernelLevel(KernelLevel level);

// "scalar", "sse2" or "avx2".
const char* kernelLevelName(KernelLevel level);

// "scalar", "sse2" or "auto" (the best level) as a command line gives it; false for anything else
// and for a level this machine does not run.
bool kernelLevelFromOption(const char* text, KernelLevel* level);
