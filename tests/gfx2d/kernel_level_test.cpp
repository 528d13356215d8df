// The kernel level: what this processor gets, forcing a level onto the kernel tables, and the
// command-line names.
#include "base/kernel_level.h"

#include <gtest/gtest.h>

#include "gfx2d/kernels.h"

TEST(KernelLevel, BestLevelIsWhatTheProcessorRuns) {
#if defined(__x86_64__)
  __builtin_cpu_init();
  EXPECT_EQ(bestKernelLevel() == KernelLevel::Avx2, bool(__builtin_cpu_supports("avx2")));
  EXPECT_GE(bestKernelLevel(), KernelLevel::Sse2);
#endif
  EXPECT_EQ(kernelLevel(), bestKernelLevel());  // nothing forced yet
}

// Every level up to the best one can be forced and picks its own table; one above it is refused
// and changes nothing.
TEST(KernelLevel, ForcingPicksTheTable) {
  const KernelLevel best = bestKernelLevel();
  struct Level {
    KernelLevel level;
    const PixelKernels* table;
  } levels[] = {{KernelLevel::Scalar, &scalarKernels()},
                {KernelLevel::Sse2, sse2Kernels()},
                {KernelLevel::Avx2, avx2Kernels()}};
  for (const Level& l : levels) {
    SCOPED_TRACE(kernelLevelName(l.level));
    const bool runs = l.level <= best;
    EXPECT_EQ(l.table != nullptr, runs);
    ASSERT_TRUE(forceKernelLevel(KernelLevel::Scalar));
    EXPECT_EQ(forceKernelLevel(l.level), runs);
    EXPECT_EQ(kernelLevel(), runs ? l.level : KernelLevel::Scalar);
    if (runs) {
      EXPECT_EQ(&pixelKernels(), l.table);
      EXPECT_STREQ(pixelKernels().name, kernelLevelName(l.level));
    }
  }
  EXPECT_TRUE(forceKernelLevel(best));
  EXPECT_EQ(&pixelKernels(), levels[int(best)].table);
}

TEST(KernelLevel, OptionNames) {
  const KernelLevel best = bestKernelLevel();
  struct Case {
    const char* text;
    bool accepted;
    KernelLevel level;
  } cases[] = {
      {"scalar", true, KernelLevel::Scalar},
      {"sse2", best >= KernelLevel::Sse2, KernelLevel::Sse2},
      {"auto", true, best},
      {"avx2", false, KernelLevel::Scalar},  // what "auto" gives where the processor has it
      {"SSE2", false, KernelLevel::Scalar},
      {"", false, KernelLevel::Scalar},
      {"scalar ", false, KernelLevel::Scalar},
  };
  for (const Case& c : cases) {
    KernelLevel level = KernelLevel(-1);
    EXPECT_EQ(kernelLevelFromOption(c.text, &level), c.accepted) << '"' << c.text << '"';
    if (c.accepted) EXPECT_EQ(level, c.level) << c.text;
    else EXPECT_EQ(level, KernelLevel(-1)) << c.text;  // left alone
  }
}
