// The portable math functions against the C library: accuracy over wide ranges, special values,
// and fixed bit patterns that every machine and build must reproduce.
#include "base/portable_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/kernel_level.h"
#include "tests/base/portable_math_fma_build.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Samples per range; VELMORA_MATH_SAMPLES raises it for a long run by hand.
int sampleCount() {
  // The count applies to each range or case, not to a whole test, so a raised value multiplies the
  // running time by the number of table rows. Unset, it gives 20,000.
  const char* text = std::getenv("VELMORA_MATH_SAMPLES");
  return text != nullptr ? std::atoi(text) : 20000;
}

// Comparing bits rather than values keeps 0.0 and -0.0 apart, which == treats as equal. The memcpy
// reads the representation without breaking the aliasing rules.
uint64_t bitsOf(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

uint32_t bitsOf(float x) {
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// Distance in representable values, across zero too.
int64_t ulpDistance(double a, double b) {
  // Floating point is sign and magnitude, so the raw pattern of a negative number grows as its
  // value falls. Subtracting it from the least integer turns it into minus the magnitude, which
  // makes the keys ordered: -0.0 becomes 0, the same key as 0.0, and -4.9e-324 becomes -1, two
  // steps from 4.9e-324.
  auto key = [](double v) {
    int64_t k = static_cast<int64_t>(bitsOf(v));
    return k < 0 ? std::numeric_limits<int64_t>::min() - k : k;
  };
  int64_t d = key(a) - key(b);
  return d < 0 ? -d : d;
}

int64_t ulpDistance(float a, float b) {
  // The keys are widened to 64 bits because floats of opposite sign can lie more than 2^31 steps
  // apart, which a 32-bit difference could not hold.
  auto key = [](float v) {
    int32_t k = static_cast<int32_t>(bitsOf(v));
    return k < 0 ? int64_t(std::numeric_limits<int32_t>::min()) - k : int64_t(k);
  };
  int64_t d = key(a) - key(b);
  return d < 0 ? -d : d;
}

// |value - reference| in units in the last place of the format at the reference; an infinity
// for a reference that rounds to it counts as exact.
template <typename T>
double ulpError(T value, long double reference) {
  // Without this case a correctly overflowed result would have an infinite error. The reference
  // can be finite here, since long double may reach further than T: e^709.8 is finite there but
  // rounds to infinity as a double.
  if (std::isinf(value) && value == static_cast<T>(reference)) return 0;
  const int digits = std::numeric_limits<T>::digits;
  const int minExponent = std::numeric_limits<T>::min_exponent;  // 2^(minExponent - 1) is the least normal
  int e;
  // frexp scales its mantissa into [0.5, 1), so a unit in the last place is 2^(e - digits). For a
  // double near 1.0, e is 1 and digits 53, which gives 2^-52.
  std::frexp(static_cast<double>(reference), &e);
  // frexp reports exponent 0 for zero, which would make the unit far too coarse. The least normal
  // exponent measures a result near zero in least subnormals instead.
  if (reference == 0) e = minExponent;
  // Subnormals all share the spacing of the least normal, so the exponent stops there: for double
  // -1021 - 53 gives 2^-1074.
  if (e < minExponent) e = minExponent;
  long double ulp = std::ldexp(1.0L, e - digits);
  return static_cast<double>(std::fabs(static_cast<long double>(value) - reference) / ulp);
}

// All samplers draw from this one generator with its fixed seed, so a run can be repeated. An
// extra draw anywhere, or another sample count, shifts the arguments of everything that runs after
// it.
std::mt19937_64& random() {
  static std::mt19937_64 generator(20240611);
  return generator;
}

// The top 53 bits of a draw become a multiple of 2^-53 in [0, 1), which a double holds exactly.
// With lo equal to hi the result is lo, though a draw is still used up.
double uniform(double lo, double hi) {
  return lo + (hi - lo) * (static_cast<double>(random()() >> 11) * 0x1p-53);
}

// |x| log-uniform over [2^lo, 2^hi], either sign.
double logUniform(int lo, int hi) {
  // The exponent is drawn evenly from lo to hi - 1, so hi must exceed lo. A negative lo wraps in
  // the unsigned sum and the cast to int brings it back: -40 plus a draw of 3 ends as -37.
  double x = std::ldexp(1.0 + uniform(0, 1), static_cast<int>(lo + random()() % (hi - lo)));
  return (random()() & 1) != 0 ? -x : x;
}

// The double nearest k pi/2 for a random k below 2^bits, moved by up to 2 ulps: arguments whose
// reduction cancels the most.
double nearHalfPiMultiple(int bits) {
  // The top bits of the draw form k. bits must be at least 1, because shifting a 64-bit value by
  // 64 is undefined.
  long double k = static_cast<long double>(random()() >> (64 - bits));
  // The product is formed in long double and then rounded to double, so that the argument lands as
  // close to the true multiple as the wider type allows.
  double x = static_cast<double>(k * 1.5707963267948966192313216916397514L);
  // The remainder 0 to 4 becomes -2 to 2, so at most one of the two loops below runs, and a zero
  // leaves the nearest double itself.
  int steps = static_cast<int>(random()() % 5) - 2;
  for (; steps > 0; --steps) x = std::nextafter(x, kInf);
  for (; steps < 0; ++steps) x = std::nextafter(x, -kInf);
  return x;
}

// What one range accumulates: the error against the long double reference, the greatest distance
// from the C library's result, and how often the two differ at all. A fresh one is made for each
// range, so the figures do not mix.
struct Stats {
  double maxUlp = 0;
  int64_t maxFromLibrary = 0;
  int differing = 0, count = 0;
};

template <typename T>
void record(Stats& s, T ours, T library, long double reference) {
  s.maxUlp = std::max(s.maxUlp, ulpError(ours, reference));
  s.maxFromLibrary = std::max(s.maxFromLibrary, ulpDistance(ours, library));
  // Bits are compared here, so a zero of the wrong sign counts as differing although its distance
  // above is 0.
  s.differing += bitsOf(ours) != bitsOf(library);
  ++s.count;
}

// Only prints; the limits are checked by the calling test. The percentage divides by the count, so
// at least one sample must have been recorded.
void report(const char* name, const Stats& s) {
  std::printf("%-40s max error %.3f ulp, %6.3f%% differ from the C library (by at most %lld)\n", name,
              s.maxUlp, 100.0 * s.differing / s.count, static_cast<long long>(s.maxFromLibrary));
}

// One row of the table: three functions given the same argument, and the sampler that draws it.
// The small wrappers below each have a single signature, so a row can name them without choosing
// among overloads.
struct UnaryRange {
  const char* name;
  double (*ours)(double);
  double (*library)(double);
  long double (*reference)(long double);
  double (*argument)();
};

// Within pi/4 of zero the nearest multiple of pi/2 is 0, so no multiple has to be subtracted from
// these arguments.
double inQuarterTurn() { return uniform(-0.7853981633974483, 0.7853981633974483); }
double inTen() { return uniform(-10, 10); }
double inDemoTimes() { return uniform(-1000, 1000); }
double inMediumReduction() { return uniform(-1.6e6, 1.6e6); }
double inLargeReduction() { return uniform(1.6e6, 1e9); }
double anyMagnitude() { return logUniform(-40, 1023); }
// The bit count is drawn first, from 1 to 52, so small multiples come up as often as huge ones. A
// k drawn evenly below 2^52 would almost always be huge.
double nearMultiples() { return nearHalfPiMultiple(static_cast<int>(1 + random()() % 52)); }
// Reaches just past both ends of the double results: e^-745.2 rounds to zero and e^709.8 overflows
// to infinity, with the subnormal results in between.
double inExpDomain() { return uniform(-745.2, 709.8); }
double inExpNearZero() { return uniform(-1, 1); }
// Here the result lies near 1, and for the smallest arguments it rounds to exactly 1, since 2^-60
// is far below half a unit of 1.0.
double inExpTiny() { return logUniform(-60, -1); }

double librarySin(double x) { return std::sin(x); }
double libraryCos(double x) { return std::cos(x); }
double libraryTan(double x) { return std::tan(x); }
double libraryExp(double x) { return std::exp(x); }
// The references use the long double functions. Where that type is wider than double, as on x86
// Linux, their own error is small beside a double's last place.
long double referenceSin(long double x) { return sinl(x); }
long double referenceCos(long double x) { return cosl(x); }
long double referenceTan(long double x) { return tanl(x); }
long double referenceExp(long double x) { return expl(x); }
double ourSin(double x) { return portableSin(x); }
double ourCos(double x) { return portableCos(x); }
double ourTan(double x) { return portableTan(x); }
double ourExp(double x) { return portableExp(x); }

TEST(PortableMath, DoubleFunctionsAreWithinOneUlpOverWideRanges) {
  const UnaryRange ranges[] = {
      {"sin |x| <= pi/4", ourSin, librarySin, referenceSin, inQuarterTurn},
      {"sin |x| <= 10", ourSin, librarySin, referenceSin, inTen},
      {"sin |x| <= 1000", ourSin, librarySin, referenceSin, inDemoTimes},
      {"sin |x| < 1.6e6", ourSin, librarySin, referenceSin, inMediumReduction},
      {"sin 1.6e6 <= x < 1e9", ourSin, librarySin, referenceSin, inLargeReduction},
      {"sin 2^-40 <= |x| < 2^1024", ourSin, librarySin, referenceSin, anyMagnitude},
      {"sin near multiples of pi/2", ourSin, librarySin, referenceSin, nearMultiples},
      {"cos |x| <= pi/4", ourCos, libraryCos, referenceCos, inQuarterTurn},
      {"cos |x| <= 10", ourCos, libraryCos, referenceCos, inTen},
      {"cos |x| <= 1000", ourCos, libraryCos, referenceCos, inDemoTimes},
      {"cos |x| < 1.6e6", ourCos, libraryCos, referenceCos, inMediumReduction},
      {"cos 1.6e6 <= x < 1e9", ourCos, libraryCos, referenceCos, inLargeReduction},
      {"cos 2^-40 <= |x| < 2^1024", ourCos, libraryCos, referenceCos, anyMagnitude},
      {"cos near multiples of pi/2", ourCos, libraryCos, referenceCos, nearMultiples},
      {"tan |x| <= pi/4", ourTan, libraryTan, referenceTan, inQuarterTurn},
      {"tan |x| <= 10", ourTan, libraryTan, referenceTan, inTen},
      {"tan |x| < 1.6e6", ourTan, libraryTan, referenceTan, inMediumReduction},
      {"tan 2^-40 <= |x| < 2^1024", ourTan, libraryTan, referenceTan, anyMagnitude},
      {"tan near multiples of pi/2", ourTan, libraryTan, referenceTan, nearMultiples},
      {"exp |x| <= 1", ourExp, libraryExp, referenceExp, inExpNearZero},
      {"exp 2^-60 <= |x| < 0.5", ourExp, libraryExp, referenceExp, inExpTiny},
      {"exp -745.2 <= x <= 709.8", ourExp, libraryExp, referenceExp, inExpDomain},
  };
  const int n = sampleCount();
  for (const UnaryRange& range : ranges) {
    Stats s;
    for (int i = 0; i < n; ++i) {
      double x = range.argument();
      record(s, range.ours(x), range.library(x), range.reference(x));
    }
    report(range.name, s);
    // Two results each within one ulp of the true value may still be two apart, so the limit
    // against the library below is a condition of its own and does not follow from this one.
    EXPECT_LE(s.maxUlp, 1.0) << range.name;
    EXPECT_LE(s.maxFromLibrary, 1) << range.name;
  }
}

TEST(PortableMath, PowIsWithinOneUlpOverWideRanges) {
  struct Case {
    const char* name;
    double (*x)();
    double (*y)();
  };
  // Each case strains another part. With x within 2^-30 of 1 and |y| up to 2^45, the product of y
  // and log x runs from almost nothing to about 2^15, far past overflow, and any error in the
  // logarithm is multiplied by y. Negative bases get integer exponents from -60 to 60, as other
  // exponents would give NaN. The last two cases include subnormal bases.
  const Case cases[] = {
      {"pow x in (0, 10], |y| <= 30", [] { return uniform(0x1p-20, 10); }, [] { return uniform(-30, 30); }},
      {"pow x in [0, 1], y = 20", [] { return uniform(0, 1); }, [] { return 20.0; }},
      {"pow x in [0.5, 2], |y| <= 1000", [] { return uniform(0.5, 2); }, [] { return uniform(-1000, 1000); }},
      {"pow x near 1, |y| up to 2^45", [] { return 1.0 + uniform(-0x1p-30, 0x1p-30); },
       [] { return logUniform(20, 45); }},
      {"pow x < 0, integer |y| <= 60", [] { return -uniform(0.1, 20); },
       [] { return static_cast<double>(int(random()() % 121) - 60); }},
      {"pow any positive x, |y| <= 2", [] { return std::fabs(logUniform(-1074, 1023)); },
       [] { return uniform(-2, 2); }},
      {"pow any positive x, |y| < 2^-10", [] { return std::fabs(logUniform(-1074, 1023)); },
       [] { return logUniform(-60, -10); }},
  };
  const int n = sampleCount();
  for (const Case& c : cases) {
    Stats s;
    for (int i = 0; i < n; ++i) {
      // Separate declarators are evaluated in order, so x is always drawn before y and the random
      // sequence does not depend on the compiler's choice of argument order.
      double x = c.x(), y = c.y();
      record(s, portablePow(x, y), std::pow(x, y), powl(x, y));
    }
    report(c.name, s);
    EXPECT_LE(s.maxUlp, 1.0) << c.name;
    EXPECT_LE(s.maxFromLibrary, 1) << c.name;
  }
}

// The float forms round the double result once: within half an ulp and a hair.
TEST(PortableMath, FloatFunctionsRoundTheDoubleResult) {
  // Every function takes two arguments so that powf fits the same table; the unary ones ignore y,
  // whose limits are both 0. The reference takes the rounded floats and widens them exactly, so it
  // is computed for the very argument under test.
  struct Case {
    const char* name;
    float (*ours)(float, float);
    float (*library)(float, float);
    long double (*reference)(float, float);
    float lo, hi, yLo, yHi;
  };
  const Case cases[] = {
      {"sinf |x| <= 1000", [](float x, float) { return portableSin(x); },
       [](float x, float) { return std::sin(x); }, [](float x, float) { return sinl(x); }, -1000, 1000, 0, 0},
      {"cosf |x| <= 1000", [](float x, float) { return portableCos(x); },
       [](float x, float) { return std::cos(x); }, [](float x, float) { return cosl(x); }, -1000, 1000, 0, 0},
      {"tanf |x| <= 1000", [](float x, float) { return portableTan(x); },
       [](float x, float) { return std::tan(x); }, [](float x, float) { return tanl(x); }, -1000, 1000, 0, 0},
      {"sinf |x| <= 1e30", [](float x, float) { return portableSin(x); },
       [](float x, float) { return std::sin(x); }, [](float x, float) { return sinl(x); }, -1e30f, 1e30f, 0,
       0},
      {"expf -103 <= x <= 88.7", [](float x, float) { return portableExp(x); },
       [](float x, float) { return std::exp(x); }, [](float x, float) { return expl(x); }, -103, 88.7f, 0, 0},
      {"powf x in [0, 10], |y| <= 30", [](float x, float y) { return portablePow(x, y); },
       [](float x, float y) { return std::pow(x, y); }, [](float x, float y) { return powl(x, y); }, 0, 10,
       -30, 30},
  };
  const int n = sampleCount();
  for (const Case& c : cases) {
    Stats s;
    for (int i = 0; i < n; ++i) {
      float x = static_cast<float>(uniform(c.lo, c.hi)), y = static_cast<float>(uniform(c.yLo, c.yHi));
      record(s, c.ours(x, y), c.library(x, y), c.reference(x, y));
    }
    report(c.name, s);
    // Perfect rounding errs by at most 0.5. A double ulp is 2^-29 of a float ulp, so a double
    // result one ulp off adds only about 2e-9, and 0.501 leaves ample room while still failing a
    // result rounded the wrong way by any real margin.
    EXPECT_LE(s.maxUlp, 0.501) << c.name;
    EXPECT_LE(s.maxFromLibrary, 1) << c.name;
  }
}

// The renderer's x^20 must be portablePow's float exactly (a run over every float of [0, 128]
// found no difference). Here: a stride over the lit range, both signs, the special values, and
// inputs whose power lies so near a float's rounding boundary that the band test hands over.
TEST(PortableMath, Pow20IsPortablePowsFloat) {
  // The plain values cover both ends of the float range: 2^-8 to the 20th is 2^-160 and rounds to
  // zero, 0.5 gives 2^-20, and 128 gives 2^140, which overflows to infinity.
  std::vector<float> inputs = {0.0f, -0.0f, 0x1p-149f, 0x1p-9f, 0x1p-8f, 0.5f, 1.0f, 1.0000001f,
                               0x1.6p2f, 0x1.7p2f, 128.0f, 3e38f,
                               std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(),
                               // handed over to portablePow
                               0x1.d879b6p-1f, 0x1.d879b6p+0f, 0x1.abc7d4p-3f, 0x1.f43188p-2f,
                               0x1.12bf6p-4f, 0x1.917b5ap-4f};
  // Stepping the bit pattern rather than the value spreads the inputs evenly over the ten powers
  // of two, about 8,400 in each. The odd stride keeps the low mantissa bits changing. Both signs
  // are added, as an even power must not depend on them.
  for (uint32_t b = 0x3b800000u; b <= 0x40800000u; b += 997) {  // 2^-8 to 4
    float x;
    std::memcpy(&x, &b, sizeof x);
    inputs.push_back(x);
    inputs.push_back(-x);
  }
  for (float x : inputs) {
    float expected = portablePow(x, 20.0f);
    float actual = portablePow20(x);
    // Only being NaN is required; its payload and sign may differ between the two routes.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(actual)) << x;
    } else {
      ASSERT_EQ(bitsOf(actual), bitsOf(expected)) << std::hexfloat << x;
    }
  }
#if defined(__SSE2__)
  // The lanes form against the scalar one, each input in every lane position among the others.
  while (inputs.size() % 4 != 0) inputs.push_back(1.5f);
  // The list was padded to a multiple of four so that groups stay full and the wrap at the end
  // keeps the lanes in step. Input 5 sits in lane 1 at shift 0, then in lanes 0, 3 and 2.
  for (size_t shift = 0; shift < 4; ++shift) {
    for (size_t i = 0; i < inputs.size(); i += 4) {
      // The aligned load and store below fault on an address that is not a multiple of 16.
      alignas(16) float in[4], out[4];
      for (size_t k = 0; k < 4; ++k) in[k] = inputs[(i + k + shift) % inputs.size()];
      _mm_store_ps(out, portablePow20Lanes(_mm_load_ps(in)));
      for (size_t k = 0; k < 4; ++k)
        ASSERT_EQ(bitsOf(out[k]), bitsOf(portablePow20(in[k]))) << std::hexfloat << in[k];
    }
  }
#endif
}

#if defined(__SSE2__)
// The cosine in lanes against the plain form, bit for bit, over the same ranges (past the short
// reduction the plain form is used, and must still be), the values that take the special paths,
// and every pairing of a short and a long lane; likewise the AVX2 form.
TEST(PortableMath, CosLanesGiveThePlainFormsBits) {
  double (*const ranges[])() = {inQuarterTurn,    inTen,           inDemoTimes, inMediumReduction,
                                inLargeReduction, anyMagnitude,    nearMultiples};
  std::vector<double> x = {0.0, -0.0, 0x1p-30, -0x1p-28, 0x1p-27, 0.7853981633974483,
                           0.7853981633974484, 1.5707963267948966, 3.141592653589793, 1.6e6,
                           -1.6e6, 1.5999999e6, 1e300, kInf, -kInf, kNaN, 4.9e-324};
  const int n = sampleCount();
  for (auto range : ranges)
    for (int i = 0; i < n; ++i) x.push_back(range());
  // An ASSERT inside this lambda returns from the lambda only, so after a mismatch the loops carry
  // on and report later ones too.
  auto expectPlainBits = [](double in, double out) {
    const double expected = portableCos(in);
    if (std::isnan(expected))
      ASSERT_TRUE(std::isnan(out)) << std::hexfloat << in;
    else
      ASSERT_EQ(bitsOf(out), bitsOf(expected)) << std::hexfloat << in;
  };
  for (size_t i = 0; i < x.size(); ++i) {
    // The list holds 17 fixed values and 7n drawn ones, so its length is never a multiple of 7 and
    // i * 7 + 3 visits each index exactly once. Every value therefore appears once in each lane,
    // mostly beside a partner of another kind: index 0 meets 3, index 1 meets 10.
    const double pair[2] = {x[i], x[(i * 7 + 3) % x.size()]};
    alignas(16) double out[2];
    _mm_store_pd(out, portableCosLanes(_mm_setr_pd(pair[0], pair[1])));
    for (int k = 0; k < 2; ++k) expectPlainBits(pair[k], out[k]);
  }
#if defined(__x86_64__)
  // The code below would execute instructions this processor lacks. The test still passes on the
  // strength of the two-lane checks above.
  if (bestKernelLevel() < KernelLevel::Avx2) return;
  // The AVX2 form over the whole list, each value in every lane position among the others, and on
  // short counts, which pad the last group of lanes.
  std::vector<double> out(x.size() + 1, 7.0);
  // The shifts 0, 5, 10 and 15 leave remainders 0 to 3 modulo the four doubles of an AVX2
  // register. The spare last element of out holds 7.0, which no cosine can be, and so shows a
  // write past the end.
  for (size_t shift = 0; shift < 16; shift += 5) {
    std::vector<double> in(x.begin() + shift, x.end());
    in.insert(in.end(), x.begin(), x.begin() + shift);
    portableCosAvx2(in.data(), out.data(), int32_t(in.size()));
    for (size_t i = 0; i < in.size(); ++i) expectPlainBits(in[i], out[i]);
    ASSERT_EQ(out[in.size()], 7.0) << "wrote past the count";
  }
  // Covers an empty call, which must write nothing, and every remainder modulo four up to 33. The
  // input starts at x[9], the 1.6e6 entry, so even short counts soon meet the long reduction, the
  // infinities and the NaN.
  for (int32_t count = 0; count <= 33; ++count) {
    // The pass over the whole list left cosines in out, so the marker has to be put back before
    // each count.
    std::fill(out.begin(), out.end(), 7.0);
    portableCosAvx2(x.data() + 9, out.data(), count);
    for (int32_t i = 0; i < count; ++i) expectPlainBits(x[9 + i], out[i]);
    ASSERT_EQ(out[count], 7.0) << "wrote past the count " << count;
  }
#endif
}
#endif

// Same bits, or both NaN, or (for finite results away from the special cases) one ulp apart.
void expectLikeLibrary(double ours, double library, const char* what, double x, double y = 0) {
  // NaN comes first because it fails every comparison. A library result of 0, 1 or infinity must
  // then match bit for bit, which also checks the sign of a zero, since -0.0 == 0 holds.
  if (std::isnan(library)) {
    EXPECT_TRUE(std::isnan(ours)) << what << "(" << x << ", " << y << ") = " << ours;
  } else if (library == 0 || std::isinf(library) || library == 1) {
    EXPECT_EQ(bitsOf(ours), bitsOf(library)) << what << "(" << x << ", " << y << ") = " << ours;
  } else {
    EXPECT_LE(ulpDistance(ours, library), 1) << what << "(" << x << ", " << y << ") = " << ours;
  }
}

TEST(PortableMath, SpecialValuesAsTheCLibraryDefinesThem) {
  // Chosen around the places where behaviour changes. 2^52 + 1 is an odd integer and 2^53 an even
  // one, which decides the sign of a negative base's power; the neighbours of 1 come from both
  // sides. exp is finite at 709.78 and overflows at 709.79, and gives the least subnormal at
  // -745.13 and zero at -745.14.
  const double values[] = {0.0,         -0.0,
                           1.0,         -1.0,
                           0.5,         -0.5,
                           2.0,         -2.0,
                           3.0,         -3.0,
                           1.5,         -1.5,
                           0x1p52 + 1,  -(0x1p52 + 1),
                           0x1p53,      0x1p64,
                           -0x1p64,     1e300,
                           -1e300,      4.9e-324,
                           -4.9e-324,   2.2250738585072014e-308,
                           1 - 0x1p-53, 1 + 0x1p-52,
                           709.78,      709.79,
                           -745.13,     -745.14,
                           1e-300,      kInf,
                           -kInf,       kNaN};
  for (double x : values) {
    expectLikeLibrary(portableSin(x), std::sin(x), "sin", x);
    expectLikeLibrary(portableCos(x), std::cos(x), "cos", x);
    expectLikeLibrary(portableTan(x), std::tan(x), "tan", x);
    expectLikeLibrary(portableExp(x), std::exp(x), "exp", x);
    // Every ordered pair is tried, 32 by 32, so each special value serves both as base and as
    // exponent.
    for (double y : values) expectLikeLibrary(portablePow(x, y), std::pow(x, y), "pow", x, y);
  }
  // Signs of zero results and of the arguments kept by odd functions.
  EXPECT_EQ(bitsOf(portableSin(-0.0)), bitsOf(-0.0));
  // The next term of the series, x^3 / 3, is about 2^-61 of x here, far below half an ulp, so the
  // tangent rounds to the argument itself.
  EXPECT_EQ(bitsOf(portableTan(-0x1p-30)), bitsOf(-0x1p-30));
  EXPECT_EQ(bitsOf(portablePow(-0.0, 3.0)), bitsOf(-0.0));
  EXPECT_EQ(portablePow(-0.0, -3.0), -kInf);
  // 10^-401 is far below the least subnormal and becomes zero, but the odd exponent must still
  // leave it the minus sign.
  EXPECT_EQ(bitsOf(portablePow(-10.0, -401.0)), bitsOf(-0.0));
  EXPECT_EQ(portablePow(-10.0, 401.0), -kInf);
  // The float nearest 1/3 is not an integer, so a negative base has no real power here, even
  // though -8 has a real cube root.
  EXPECT_TRUE(std::isnan(portablePow(-8.0f, 1.0f / 3)));
  EXPECT_EQ(portablePow(kNaN, 0.0), 1.0);
  EXPECT_EQ(portablePow(1.0, kNaN), 1.0);
  // The largest finite and the least subnormal results.
  EXPECT_EQ(portableExp(709.782712893383973096), std::exp(709.782712893383973096));
  // The argument lies a hair above the logarithm of 2^-1075, half the least subnormal, so the
  // result must round up to that subnormal and not down to zero.
  EXPECT_EQ(portableExp(-745.1332191019411), 4.9406564584124654e-324);
  EXPECT_EQ(portablePow(2.0, 1023.0), 0x1p1023);
  EXPECT_EQ(portablePow(2.0, -1074.0), 0x1p-1074);
  EXPECT_EQ(portablePow(2.0, 1024.0), kInf);
  EXPECT_EQ(portablePow(-2.0, 1025.0), -kInf);
  EXPECT_EQ(portablePow(10.0, 2.0), 100.0);
  // 3^40 is odd and needs 64 bits, so no double holds it exactly. The literal is the nearest
  // double, and the power must round to that same one.
  EXPECT_EQ(portablePow(3.0, 40.0), 12157665459056928801.0);
  EXPECT_EQ(portablePow(0.5f, 20.0f), 0x1p-20f);
  // e^100 is about 2.7e43, an ordinary double but beyond the largest float, so this checks the
  // overflow in the final rounding.
  EXPECT_EQ(portableExp(100.0f), std::numeric_limits<float>::infinity());
}

// Bit patterns worked out once (each within 1 ulp of the true value, checked with 800-bit
// arithmetic); any machine, compiler setting or later change that moves one bit fails here.
TEST(PortableMath, FixedBitPatterns) {
  // The included rows fill these fields in this order; the unary functions leave y unused.
  struct Case {
    const char* what;
    double x, y;
    uint64_t bits;
  };
  const Case cases[] = {
#include "tests/base/portable_math_golden.inc"
  };
  for (const Case& c : cases) {
    // A std::string makes the comparisons below compare text; on the bare pointers == would
    // compare addresses.
    const std::string what = c.what;
    const float xf = static_cast<float>(c.x), yf = static_cast<float>(c.y);
    // A float result widens to double exactly, so the expected bits of sinf, cosf and powf rows
    // are 64-bit patterns too: 0.5f would be listed as 0x3FE0000000000000. A name not handled here
    // yields NaN instead of another function's value.
    double v = what == "sin"    ? portableSin(c.x)
               : what == "cos"  ? portableCos(c.x)
               : what == "tan"  ? portableTan(c.x)
               : what == "exp"  ? portableExp(c.x)
               : what == "pow"  ? portablePow(c.x, c.y)
               : what == "sinf" ? portableSin(xf)
               : what == "cosf" ? portableCos(xf)
               : what == "powf" ? portablePow(xf, yf)
                                : kNaN;
    EXPECT_EQ(bitsOf(v), c.bits) << c.what << "(" << c.x << ", " << c.y << ") = " << v;
  }
}

// The same source built with FMA and AVX2 allowed (as a compiler might for a newer machine):
// contraction is off, so every result must keep its bits.
TEST(PortableMath, SameBitsWhenBuiltForFusedMultiplyAdd) {
  __builtin_cpu_init();
  // The second copy may contain FMA and AVX2 instructions, so it must not be called on a processor
  // without them. The skip is reported as such and does not pass for a comparison that was made.
  if (!__builtin_cpu_supports("fma") || !__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no FMA here";
  const int n = sampleCount();
  for (int i = 0; i < n; ++i) {
    // Odd rounds stay among moderate arguments and even ones range over magnitudes from 2^-30 up
    // to about 2^1023, so both near and far reductions are compared.
    double x = (i & 1) != 0 ? uniform(-1000, 1000) : logUniform(-30, 1023);
    double y = uniform(-30, 30), px = uniform(0, 10);
    float xf = static_cast<float>(uniform(-1000, 1000));
    ASSERT_EQ(bitsOf(portableSin(x)), bitsOf(fmaBuildSin(x))) << x;
    ASSERT_EQ(bitsOf(portableCos(x)), bitsOf(fmaBuildCos(x))) << x;
    ASSERT_EQ(bitsOf(portableTan(x)), bitsOf(fmaBuildTan(x))) << x;
    // y * 20 lies between -600 and 600, where exp neither overflows nor underflows, so no
    // comparison is wasted on infinities or zeros.
    ASSERT_EQ(bitsOf(portableExp(y * 20)), bitsOf(fmaBuildExp(y * 20))) << y;
    ASSERT_EQ(bitsOf(portablePow(px, y)), bitsOf(fmaBuildPow(px, y))) << px << " " << y;
    ASSERT_EQ(bitsOf(portableSin(xf)), bitsOf(fmaBuildSin(xf))) << xf;
    float sf = static_cast<float>(uniform(0, 1.1));
    ASSERT_EQ(bitsOf(portablePow20(sf)), bitsOf(fmaBuildPow20(sf))) << sf;
  }
}

}  // namespace
