// The constants of the portable sine and cosine, shared by the plain forms and their AVX2 lanes.
// Private to base/: only portable_math.cpp and portable_math_avx2.cpp include it.
#pragma once

// Adding then subtracting 1.5 * 2^52 rounds a double below 2^51 in magnitude to an integer.
constexpr double kRoundMagic = 0x1.8p52;

constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kPiOver4 = 0x1.921fb54442d18p-1;
// pi/2 in three pieces of 33 bits and a rounded fourth: k * piece is exact for |k| < 2^20.
constexpr double kPiOver2Piece1 = 0x1.921fb544p+0, kPiOver2Piece2 = 0x1.0b4611a6p-34,
                 kPiOver2Piece3 = 0x1.3198a2ep-69, kPiOver2Piece4 = 0x1.b839a252049c1p-104;
// Below this |x|, k = round(x 2/pi) stays under 2^20.
constexpr double kMediumLimit = 1.6e6;

// Taylor coefficients 1/n! with alternating signs. On |r| <= pi/4 the first term left out is
// below 2^-62 of the result for both series.
constexpr double kSin3 = -1.0 / 6, kSin5 = 1.0 / 120, kSin7 = -1.0 / 5040, kSin9 = 1.0 / 362880,
                 kSin11 = -1.0 / 39916800, kSin13 = 1.0 / 6227020800,
                 kSin15 = -1.0 / 1307674368000, kSin17 = 1.0 / 355687428096000;
constexpr double kCos4 = 1.0 / 24, kCos6 = -1.0 / 720, kCos8 = 1.0 / 40320,
                 kCos10 = -1.0 / 3628800, kCos12 = 1.0 / 479001600,
                 kCos14 = -1.0 / 87178291200, kCos16 = 1.0 / 20922789888000,
                 kCos18 = -1.0 / 6402373705728000;

// Below 2^-27, sin x and tan x round to x and cos x to 1.
constexpr double kTiny = 0x1p-27;
