// sin, cos, tan, exp and pow for the picture code, the same bits on every machine we build for.
#pragma once

#include <cfloat>

// Every operation must round once, to its own type. On the x87 unit (32-bit x86 without SSE2
// maths) intermediate results keep 64 bits: the rounding step of the argument reductions (adding
// and subtracting 1.5 * 2^52) then rounds wrongly and every frame drifts.
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "floating point is evaluated in extra precision here (FLT_EVAL_METHOD is not 0), so the frames would differ from every other build; on 32-bit x86 build with -msse2 -mfpmath=sse (our CMake sets them)"
#endif
#if defined(__FAST_MATH__)
#error "fast math reorders and fuses floating point, so the frames would differ from every other build: build without -ffast-math or -Ofast"
#endif

// Why not <cmath>: the C library chooses among builds of these functions when the program starts
// (with fused multiply-add on processors that have it, without on the others), and the builds may
// round differently in the last bit, so one frame could differ from machine to machine. These use
// only IEEE +, -, *, / and integer operations, which round the same everywhere.
//
// The double forms are within 1 ulp of the true value and nearly always the correctly rounded
// double; the float forms evaluate the double form and round once. NaN, infinities, signed zeros,
// pow's integer exponents and negative bases, overflow and underflow give what the C library
// gives; errno and the floating-point exception flags are left alone. Safe from any thread.
double portableSin(double x);
double portableCos(double x);
double portableTan(double x);
double portableExp(double x);
double portablePow(double x, double y);

float portableSin(float x);
float portableCos(float x);
float portableTan(float x);
float portableExp(float x);
float portablePow(float x, float y);

// x^20, the same float as portablePow(x, 20.0f) for every x, in a few products: the renderer's
// specular term asks for it at every lit corner.
float portablePow20(float x);

#if defined(__SSE2__)
#include <emmintrin.h>
// portablePow20 of each of four lanes, the same products in the same order in every lane.
__m128 portablePow20Lanes(__m128 x);
// portableCos of each of two lanes: the same reduction and series in every lane, and the plain
// form itself for a lane that is not finite or too large for the short reduction.
__m128d portableCosLanes(__m128d x);
#endif
#if defined(__x86_64__) && defined(__SSE2__)
#include <cstdint>
// out[i] = portableCos(x[i]) for i < count, bit for bit, in AVX2 lanes: the same reduction and
// series in every lane, and the plain form for a lane the short reduction does not cover. Only to
// be called where the processor has AVX2.
void portableCosAvx2(const double* x, double* out, int32_t count);
#endif
