// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstring>

namespace vexalon {

// The lit renderer's transcendental functions, written out in plain double arithmetic with the
// order of every operation fixed, so that each gives the same bits on every compiler, level of
// optimisation and instruction set (a library's log or pow may differ between builds, or between
// its own variants chosen at run time). Built with -ffp-contract=off, like the rest. Accuracy: a
// few units in the last place, far more than a picture needs.

namespace fixed_math_detail {

inline uint64_t Bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

inline double FromBits(uint64_t b) {
  double x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// 2^k for an integer k in -1022..1023, built from its bits: exact.
inline double PowerOfTwo(int k) {
  return FromBits(uint64_t(int64_t(k) + 1023) << 52);
}

constexpr double kLn2High = 6.93147180369123816490e-01;  // ln 2 to 32 bits: k * it is exact
constexpr double kLn2Low = 1.90821492927058770002e-10;
constexpr double kInverseLn2 = 1.44269504088896338700e+00;

}  // namespace fixed_math_detail

// Natural logarithm of a finite x > 0 (normal or not); 0 or less gives -1e308, which every use
// treats as "far below anything".
inline double FixedLog(double x) {
  using namespace fixed_math_detail;
  if (!(x > 0.0)) return -1e308;
  int exponentBias = 0;
  if (x < 0x1p-1022) {  // a subnormal: scale it into the normal range first
    x = x * 0x1p54;
    exponentBias = -54;
  }
  const uint64_t bits = Bits(x);
  int exponent = int((bits >> 52) & 0x7ff) - 1023 + exponentBias;
  // The mantissa m in [1, 2), moved to [sqrt(1/2), sqrt(2)) so that |s| stays below 0.1716.
  double m = FromBits((bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
  if (m > 1.4142135623730951) {
    m = m * 0.5;
    exponent = exponent + 1;
  }
  // log m = 2 atanh(s) with s = (m - 1) / (m + 1): 2 (s + s^3/3 + s^5/5 + ...).
  const double s = (m - 1.0) / (m + 1.0);
  const double s2 = s * s;
  double series = 1.0 / 21.0;
  series = series * s2 + 1.0 / 19.0;
  series = series * s2 + 1.0 / 17.0;
  series = series * s2 + 1.0 / 15.0;
  series = series * s2 + 1.0 / 13.0;
  series = series * s2 + 1.0 / 11.0;
  series = series * s2 + 1.0 / 9.0;
  series = series * s2 + 1.0 / 7.0;
  series = series * s2 + 1.0 / 5.0;
  series = series * s2 + 1.0 / 3.0;
  const double logM = 2.0 * s + 2.0 * s * (s2 * series);
  const double e = double(exponent);
  return (e * kLn2High + logM) + e * kLn2Low;
}

// e^x; below -745 it is 0, above 709 it is 1e308.
inline double FixedExp(double x) {
  using namespace fixed_math_detail;
  if (!(x > -745.0)) return 0.0;
  if (x > 709.0) return 1e308;
  // x = k ln 2 + r with |r| <= ln 2 / 2; the floor rounds exactly.
  double kk = x * kInverseLn2 + 0.5;
  kk = double(int64_t(kk) - (kk < double(int64_t(kk)) ? 1 : 0));
  const double r = (x - kk * kLn2High) - kk * kLn2Low;
  // Taylor series of e^r to r^14, by Horner's rule.
  double p = 1.0 / 87178291200.0;
  p = p * r + 1.0 / 6227020800.0;
  p = p * r + 1.0 / 479001600.0;
  p = p * r + 1.0 / 39916800.0;
  p = p * r + 1.0 / 3628800.0;
  p = p * r + 1.0 / 362880.0;
  p = p * r + 1.0 / 40320.0;
  p = p * r + 1.0 / 5040.0;
  p = p * r + 1.0 / 720.0;
  p = p * r + 1.0 / 120.0;
  p = p * r + 1.0 / 24.0;
  p = p * r + 1.0 / 6.0;
  p = p * r + 0.5;
  p = p * r + 1.0;
  p = p * r + 1.0;
  const int k = int(kk);
  // 2^k in two factors, so that k down to -1075 and up to 1024 stays representable.
  const int half = k / 2;
  return p * PowerOfTwo(half) * PowerOfTwo(k - half);
}

// x^y for x >= 0: 0 for x = 0 (and y > 0), e^(y log x) otherwise.
inline double FixedPow(double x, double y) {
  if (!(x > 0.0)) return 0.0;
  return FixedExp(y * FixedLog(x));
}

// Sine and cosine of |x| <= pi/2 (the angles of a field of view): their Taylor series to x^23
// and x^22.
inline double FixedSin(double x) {
  const double x2 = x * x;
  double p = -1.0 / 25852016738884976640000.0;
  p = p * x2 + 1.0 / 51090942171709440000.0;
  p = p * x2 - 1.0 / 121645100408832000.0;
  p = p * x2 + 1.0 / 355687428096000.0;
  p = p * x2 - 1.0 / 1307674368000.0;
  p = p * x2 + 1.0 / 6227020800.0;
  p = p * x2 - 1.0 / 39916800.0;
  p = p * x2 + 1.0 / 362880.0;
  p = p * x2 - 1.0 / 5040.0;
  p = p * x2 + 1.0 / 120.0;
  p = p * x2 - 1.0 / 6.0;
  return x + x * (x2 * p);
}

inline double FixedCos(double x) {
  const double x2 = x * x;
  double p = 1.0 / 1124000727777607680000.0;
  p = p * x2 - 1.0 / 2432902008176640000.0;
  p = p * x2 + 1.0 / 6402373705728000.0;
  p = p * x2 - 1.0 / 20922789888000.0;
  p = p * x2 + 1.0 / 87178291200.0;
  p = p * x2 - 1.0 / 479001600.0;
  p = p * x2 + 1.0 / 3628800.0;
  p = p * x2 - 1.0 / 40320.0;
  p = p * x2 + 1.0 / 720.0;
  p = p * x2 - 1.0 / 24.0;
  p = p * x2 + 0.5;
  return 1.0 - x2 * p;
}

}  // namespace vexalon
