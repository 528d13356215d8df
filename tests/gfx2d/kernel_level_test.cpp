// The kernel level: what this processor gets, forcing a level onto the kernel tables, and the
// command-line names.
#include "base/kernel_level.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "gfx2d/kernels.h"

TEST(KernelLevel, BestLevelIsWhatTheProcessorRuns) {
  if (std::getenv("VELMORA_KERNELS") != nullptr) GTEST_SKIP() << "VELMORA_KERNELS caps the level";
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
  } levels[] = {{KernelLevel::Scalar, pixelKernelsAt(KernelLevel::Scalar)},
                {KernelLevel::Sse2, pixelKernelsAt(KernelLevel::Sse2)},
                {KernelLevel::Avx2, pixelKernelsAt(KernelLevel::Avx2)}};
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
      {"avx2", best >= KernelLevel::Avx2, KernelLevel::Avx2},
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

// VELMORA_KERNELS lowers the level to the one it names and never raises it; anything else is
// ignored with a warning.
TEST(KernelLevel, EnvironmentCap) {
  struct Case {
    KernelLevel processor;
    const char* setting;
    KernelLevel level;
    const char* warning;  // a part of it, or "" for none
  } cases[] = {
      {KernelLevel::Avx2, nullptr, KernelLevel::Avx2, ""},
      {KernelLevel::Avx2, "", KernelLevel::Avx2, ""},
      {KernelLevel::Avx2, "scalar", KernelLevel::Scalar, ""},
      {KernelLevel::Avx2, "sse2", KernelLevel::Sse2, ""},
      {KernelLevel::Avx2, "avx2", KernelLevel::Avx2, ""},
      {KernelLevel::Sse2, "avx2", KernelLevel::Sse2,
       "this machine has no avx2; the kernels run at sse2"},
      {KernelLevel::Scalar, "sse2", KernelLevel::Scalar, "has no sse2"},
      {KernelLevel::Sse2, "AVX2", KernelLevel::Sse2,
       "VELMORA_KERNELS=AVX2 is not scalar, sse2 or avx2"},
      {KernelLevel::Avx2, "auto", KernelLevel::Avx2, "is not scalar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(unset)");
    char warning[160] = "not written";
    EXPECT_EQ(cappedKernelLevel(c.processor, c.setting, warning, sizeof warning), c.level);
    if (c.warning[0] == '\0')
      EXPECT_STREQ(warning, "");
    else
      EXPECT_NE(std::strstr(warning, c.warning), nullptr) << warning;
  }
}

// Whatever VELMORA_KERNELS says (the suite runs once with it set to scalar), the best level and
// every table follow it.
TEST(KernelLevel, EnvironmentCapsThisProcess) {
  const char* setting = std::getenv("VELMORA_KERNELS");
  KernelLevel named = KernelLevel::Avx2;
  if (setting != nullptr && std::strcmp(setting, "scalar") == 0) named = KernelLevel::Scalar;
  if (setting != nullptr && std::strcmp(setting, "sse2") == 0) named = KernelLevel::Sse2;
  EXPECT_LE(bestKernelLevel(), named);
  EXPECT_STREQ(pixelKernels().name, kernelLevelName(bestKernelLevel()));
  EXPECT_EQ(pixelKernelsAt(KernelLevel(int(bestKernelLevel()) + 1)), nullptr);
}
