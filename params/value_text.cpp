// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/value_text.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

namespace vexalon {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::size_t SkipSpace(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  return at;
}

std::size_t SkipDigits(const std::string& text, std::size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

// strtof reads the decimal point of the process locale; this one is always '.'.
locale_t ClassicNumericLocale() {
  static const locale_t locale = ::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// to_chars prints as printf "%.Nf" does in the C locale. A float widened to
// double has at most 39 digits before the point.
std::string FixedText(float value, int decimals) {
  char buffer[96];
  std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                    std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Both readers of a float text must give the value back: the parameter file's
// (nearest float of the decimal) and the initial values dialog's (nearest
// double, then nearest float), which can differ next to a rounding midpoint.
bool ReadsBack(const std::string& text, float value) {
  float read = 0.0f;
  if (!ScanFloatValue(text, read) || !SameBits(read, value)) return false;
  const double wide = ::strtod_l(text.c_str(), nullptr, ClassicNumericLocale());
  return SameBits(static_cast<float>(wide), value);
}

}  // namespace

std::string FormatFloatValue(float value) {
  if (std::isinf(value)) return value > 0 ? kInfinityText : "-" + std::string(kInfinityText);
  std::string text = FixedText(value, 6);
  if (std::isnan(value) || ReadsBack(text, value)) return text;
  for (int decimals = 7; decimals <= kMostFloatDecimals; ++decimals) {
    text = FixedText(value, decimals);
    if (ReadsBack(text, value)) break;
  }
  return text;
}

std::string FormatUnsignedValue(unsigned value) {
  return std::to_string(value);
}

namespace {

// Where the number that starts the text (after white space) begins and ends; an empty range when
// none does.
std::pair<std::size_t, std::size_t> FloatNumberRange(const std::string& text) {
  const std::size_t start = SkipSpace(text);
  std::size_t at = start;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const std::size_t integerEnd = SkipDigits(text, at);
  std::size_t end = integerEnd;
  bool anyDigit = integerEnd > at;
  if (end < text.size() && text[end] == '.') {
    const std::size_t fractionEnd = SkipDigits(text, end + 1);
    anyDigit = anyDigit || fractionEnd > end + 1;
    end = fractionEnd;
  }
  if (!anyDigit) return {start, start};
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const std::size_t exponentEnd = SkipDigits(text, exponent);
    if (exponentEnd > exponent) end = exponentEnd;
  }
  return {start, end};
}

float NearestFloatOf(const std::string& number) {
  return ::strtof_l(number.c_str(), nullptr, ClassicNumericLocale());
}

}  // namespace

bool ScanFloatValue(const std::string& text, float& value) {
  const auto [start, end] = FloatNumberRange(text);
  if (start == end) return false;
  value = NearestFloatOf(text.substr(start, end - start));
  return true;
}

bool ScanWholeFloatValue(const std::string& text, float& value) {
  const auto [start, end] = FloatNumberRange(text);
  if (start == end || end != text.size()) return false;
  value = NearestFloatOf(text.substr(start, end - start));
  return true;
}

bool ScanUnsignedValue(const std::string& text, uint32_t& value) {
  std::size_t at = SkipSpace(text);
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  if (at >= text.size() || !IsDigit(text[at])) return false;
  const uint64_t saturated = UINT64_MAX;
  uint64_t number = 0;
  bool overflow = false;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    const uint64_t digit = static_cast<uint64_t>(text[at] - '0');
    if (!overflow && number > (saturated - digit) / 10) overflow = true;
    if (!overflow) number = number * 10 + digit;
  }
  // Like strtoul, an overflowing number stays saturated even with a "-".
  if (overflow) {
    number = saturated;
  } else if (negative) {
    number = 0 - number;
  }
  value = static_cast<uint32_t>(number);
  return true;
}

}  // namespace vexalon
