// The portable math functions against the C library's, over 1024 arguments of the demo's kind
// (angles of a few hundred radians, exponents up to 20), nanoseconds per call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/kernel_level.h"
#include "base/portable_math.h"

namespace {

// Times portable and library functions over identical arguments, so a pair of results differs only
// in the function called. The argument vectors are filled before the timed loop from fixed seeds,
// and one iteration evaluates all kCount of them. Scalar functions go through one-signature
// wrappers into the unary and binary loops, which sum the results; the cosine's lane forms write
// an array instead and are first checked against the processor's level. Items processed count
// single evaluations, which turns the timings into a cost per call.
constexpr int kCount = 1024;

// Deterministic arguments in [lo, hi).
template <typename T>
std::vector<T> arguments(double lo, double hi, uint64_t seed) {
  std::vector<T> v(kCount);
  for (T& x : v) {
    // A linear congruential step modulo 2^64, relying on unsigned wraparound. The shift keeps the
    // top 53 bits, which a double holds exactly, and 2^-53 scales them into [0, 1). Seed 1 gives
    // about 0.4232 first, which over -300..300 becomes about -46.07. When lo equals hi, every
    // argument is that value.
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    x = static_cast<T>(lo + (hi - lo) * (static_cast<double>(seed >> 11) * 0x1p-53));
  }
  return v;
}

// Through a function pointer, so that both sides pay the same for the call.
template <typename T>
void unary(benchmark::State& state, T (*F)(T), double lo, double hi) {
  const std::vector<T> x = arguments<T>(lo, hi, 1);
  for (auto _ : state) {
    T sum = 0;
    // Adding each result makes every call count towards sum, which DoNotOptimize then keeps alive;
    // otherwise the loop could be removed. The additions cost both sides the same.
    for (T v : x) sum += F(v);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

template <typename T>
void binary(benchmark::State& state, T (*F)(T, T), double lo, double hi, double yLo, double yHi) {
  // Different seeds keep the second operands from following the same sequence as the first.
  const std::vector<T> x = arguments<T>(lo, hi, 1), y = arguments<T>(yLo, yHi, 2);
  for (auto _ : state) {
    T sum = 0;
    for (int i = 0; i < kCount; ++i) sum += F(x[i], y[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

// Fixes T to double and gives the registrations below a name that shows the type.
void unaryDouble(benchmark::State& state, double (*f)(double), double lo, double hi) {
  unary(state, f, lo, hi);
}
void unaryFloat(benchmark::State& state, float (*f)(float), double lo, double hi) { unary(state, f, lo, hi); }
void binaryDouble(benchmark::State& state, double (*f)(double, double), double lo, double hi, double yLo,
                  double yHi) {
  binary(state, f, lo, hi, yLo, yHi);
}
void binaryFloat(benchmark::State& state, float (*f)(float, float), double lo, double hi, double yLo,
                 double yHi) {
  binary(state, f, lo, hi, yLo, yHi);
}

// std::sin and its kin are overloaded, so these wrappers supply one exact signature to point at.
// In the float versions the float argument selects the float overload.
double librarySin(double x) { return std::sin(x); }
double libraryCos(double x) { return std::cos(x); }
double libraryTan(double x) { return std::tan(x); }
double libraryExp(double x) { return std::exp(x); }
double libraryPow(double x, double y) { return std::pow(x, y); }
float librarySinf(float x) { return std::sin(x); }
float libraryCosf(float x) { return std::cos(x); }
float libraryPowf(float x, float y) { return std::pow(x, y); }
double ourSin(double x) { return portableSin(x); }
double ourCos(double x) { return portableCos(x); }
double ourTan(double x) { return portableTan(x); }
double ourExp(double x) { return portableExp(x); }
double ourPow(double x, double y) { return portablePow(x, y); }
float ourSinf(float x) { return portableSin(x); }
float ourCosf(float x) { return portableCos(x); }
float ourPowf(float x, float y) { return portablePow(x, y); }

// The cosine's lane forms over the same 1024 arguments, in nanoseconds per cosine like the rest.
void cosArray(benchmark::State& state, void (*cosines)(const double*, double*, int32_t),
              KernelLevel needs, double lo, double hi) {
  // Must come before the first call: executing AVX2 instructions on a processor without them would
  // end the whole program. After SkipWithError the function returns without entering the timing
  // loop.
  if (bestKernelLevel() < needs) {
    state.SkipWithError("the processor lacks the instructions");
    return;
  }
  const std::vector<double> x = arguments<double>(lo, hi, 1);
  std::vector<double> out(kCount);
  for (auto _ : state) {
    cosines(x.data(), out.data(), kCount);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
#if defined(__SSE2__)
// Takes two doubles a step with unaligned loads and stores. An odd count would leave the last
// element unwritten; kCount is even, giving 512 full steps.
void cosLanesSse2(const double* x, double* out, int32_t count) {
  for (int32_t i = 0; i + 2 <= count; i += 2)
    _mm_storeu_pd(out + i, portableCosLanes(_mm_loadu_pd(x + i)));
}
BENCHMARK_CAPTURE(cosArray, lanes_sse2, cosLanesSse2, KernelLevel::Sse2, -300, 300);
BENCHMARK_CAPTURE(cosArray, lanes_sse2_noise_range, cosLanesSse2, KernelLevel::Sse2, 0, 3.14);
#endif
#if defined(__x86_64__) && defined(__SSE2__)
BENCHMARK_CAPTURE(cosArray, avx2, portableCosAvx2, KernelLevel::Avx2, -300, 300);
BENCHMARK_CAPTURE(cosArray, avx2_noise_range, portableCosAvx2, KernelLevel::Avx2, 0, 3.14);
#endif
// The scalar counterpart of the two lane runs over 0..3.14: same seed and bounds, hence the same
// arguments.
BENCHMARK_CAPTURE(unaryDouble, cos_portable_noise_range, ourCos, 0, 3.14);

BENCHMARK_CAPTURE(unaryDouble, sin_portable, ourSin, -300, 300);
BENCHMARK_CAPTURE(unaryDouble, sin_library, librarySin, -300, 300);
// Stays inside pi/4, about 0.7854, where no multiple of pi/2 needs removing: 0.78 * 2/pi is about
// 0.497 and rounds to 0.
BENCHMARK_CAPTURE(unaryDouble, sin_portable_pi4, ourSin, -0.78, 0.78);
BENCHMARK_CAPTURE(unaryDouble, sin_library_pi4, librarySin, -0.78, 0.78);
// Starts far above kMediumLimit: 1e9 * 2/pi is about 6.4e8, well past the 2^20 up to which k *
// piece is exact.
BENCHMARK_CAPTURE(unaryDouble, sin_portable_1e12, ourSin, 1e9, 1e12);
BENCHMARK_CAPTURE(unaryDouble, sin_library_1e12, librarySin, 1e9, 1e12);
BENCHMARK_CAPTURE(unaryDouble, cos_portable, ourCos, -300, 300);
BENCHMARK_CAPTURE(unaryDouble, cos_library, libraryCos, -300, 300);
// Stops short of the tangent's poles at +-pi/2, about 1.5708.
BENCHMARK_CAPTURE(unaryDouble, tan_portable, ourTan, -1.5, 1.5);
BENCHMARK_CAPTURE(unaryDouble, tan_library, libraryTan, -1.5, 1.5);
BENCHMARK_CAPTURE(unaryDouble, exp_portable, ourExp, -20, 20);
BENCHMARK_CAPTURE(unaryDouble, exp_library, libraryExp, -20, 20);
// Equal bounds make every exponent exactly 20; the wide runs below vary it and include negative
// ones.
BENCHMARK_CAPTURE(binaryDouble, pow_portable, ourPow, 0, 1, 20, 20);
BENCHMARK_CAPTURE(binaryDouble, pow_library, libraryPow, 0, 1, 20, 20);
BENCHMARK_CAPTURE(binaryDouble, pow_portable_wide, ourPow, 0, 10, -30, 30);
BENCHMARK_CAPTURE(binaryDouble, pow_library_wide, libraryPow, 0, 10, -30, 30);
BENCHMARK_CAPTURE(unaryFloat, sinf_portable, ourSinf, -300, 300);
BENCHMARK_CAPTURE(unaryFloat, sinf_library, librarySinf, -300, 300);
BENCHMARK_CAPTURE(unaryFloat, cosf_portable, ourCosf, -300, 300);
BENCHMARK_CAPTURE(unaryFloat, cosf_library, libraryCosf, -300, 300);
BENCHMARK_CAPTURE(binaryFloat, powf_portable, ourPowf, 0, 1, 20, 20);
BENCHMARK_CAPTURE(binaryFloat, powf_library, libraryPowf, 0, 1, 20, 20);

}  // namespace
