// SPDX-License-Identifier: GPL-3.0-or-later
#include "mesh/wide_integer.h"

#include <algorithm>

namespace vexalon {

namespace {
__extension__ typedef unsigned __int128 WideUnsigned;
constexpr WideUnsigned kLargest = ~WideUnsigned(0) >> 1;
}  // namespace

std::string WideIntegerText(WideInteger value) {
  const bool negative = value < 0;
  WideUnsigned magnitude = negative ? WideUnsigned(0) - WideUnsigned(value) : WideUnsigned(value);
  std::string digits;
  do {
    digits += char('0' + int(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits += '-';
  std::reverse(digits.begin(), digits.end());
  return digits;
}

bool ParseWideInteger(const std::string& text, WideInteger& value) {
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) at = 1;
  if (at == text.size()) return false;
  WideUnsigned magnitude = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
    const int digit = text[at] - '0';
    if (magnitude > (kLargest - WideUnsigned(digit)) / 10) return false;
    magnitude = magnitude * 10 + WideUnsigned(digit);
  }
  value = negative ? -WideInteger(magnitude) : WideInteger(magnitude);
  return true;
}

}  // namespace vexalon
