// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace vexalon {

// The built-in defaults come from the texts of the parameter tables at compile time, so that
// a default is the very value the file reader makes of its key's default text.

// The float nearest to a plain decimal text ("-1.33", "40", "0.0"): an optional "-", digits
// with an optional point, at most 18 digits of which at most 12 after the point, ties to even
// as every correctly rounding reader does. Worked out in integers: no double rounding. Any
// other text stops the compilation where it is used as a constant.
constexpr float DecimalTextFloat(const char* text) {
  const bool negative = *text == '-';
  if (negative) ++text;
  uint64_t numerator = 0;
  uint64_t denominator = 1;
  int digits = 0;
  int decimals = 0;
  bool point = false;
  for (; *text != '\0'; ++text) {
    if (*text == '.' && !point) {
      point = true;
      continue;
    }
    if (*text < '0' || *text > '9') throw "a default text is a plain decimal";
    numerator = numerator * 10 + uint64_t(*text - '0');
    ++digits;
    if (point) {
      denominator *= 10;
      ++decimals;
    }
  }
  if (digits == 0 || digits > 18 || decimals > 12) throw "a default text is a short decimal";
  if (numerator == 0) return negative ? -0.0f : 0.0f;
  // numerator / denominator * 2^exponent with the quotient in [2^23, 2^24): 24 bits.
  int exponent = 0;
  while (numerator / denominator >= (uint64_t(1) << 24)) {
    denominator *= 2;
    ++exponent;
  }
  while (numerator / denominator < (uint64_t(1) << 23)) {
    numerator *= 2;
    --exponent;
  }
  uint64_t quotient = numerator / denominator;
  const uint64_t twiceRest = 2 * (numerator % denominator);
  if (twiceRest > denominator || (twiceRest == denominator && (quotient & 1) != 0)) ++quotient;
  double value = double(quotient);  // 24 bits and a power of two: exact in double and in float
  for (; exponent > 0; --exponent) value *= 2;
  for (; exponent < 0; ++exponent) value /= 2;
  return static_cast<float>(negative ? -value : value);
}

// The number of a text of decimal digits ("200").
constexpr uint32_t DecimalTextUnsigned(const char* text) {
  if (*text == '\0') throw "a default count has digits";
  uint64_t value = 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') throw "a default count is digits alone";
    value = value * 10 + uint64_t(*text - '0');
    if (value > UINT32_MAX) throw "a default count fits 32 bits";
  }
  return uint32_t(value);
}

}  // namespace vexalon
