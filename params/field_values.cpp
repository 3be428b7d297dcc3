// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/field_values.h"

#include <charconv>
#include <cmath>

namespace vexalon {

namespace {

// The shortest text of a limit ("0", "120", "-10", "0.5"), whatever the locale.
std::string LimitText(double limit) {
  char buffer[32];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, limit);
  return std::string(buffer, result.ptr);
}

double CountMax(FieldKind kind) {
  return kind == FieldKind::Wide ? 65535 : kind == FieldKind::Narrow ? 255 : 4294967295.0;
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameInAnyCase(const std::string& text, const char* name) {
  std::size_t n = 0;
  for (; name[n] != '\0'; ++n) {
    if (n == text.size() || Lower(text[n]) != Lower(name[n])) return false;
  }
  return n == text.size();
}

}  // namespace

std::string FieldValuesText(const FieldValues& values) {
  if (values.Kind == FieldKind::Choice) {
    std::string text;
    for (uint8_t n = 0; n < values.NameCount; ++n) {
      if (n > 0) text += n + 1 == values.NameCount ? " or " : ", ";
      text += values.Names[n];
    }
    return text;
  }
  const bool count = values.Kind != FieldKind::Float;
  double min = values.Limited ? values.Min : 0;
  double max = values.Limited ? values.Max : CountMax(values.Kind);
  if (count && values.AtLeastOne && min < 1) min = 1;
  if (count && max > CountMax(values.Kind)) max = CountMax(values.Kind);
  if (!count && !values.Limited) return "a number";
  const std::string range = std::string(count ? "a whole number" : "a number") + " from " +
                            LimitText(min) + " to " + LimitText(max);
  return values.ZeroToo ? "0 or " + range : range;
}

bool IsFieldValue(const FieldValues& values, double number) {
  if (std::isnan(number)) return false;
  if (values.Kind != FieldKind::Float) {
    if (number > CountMax(values.Kind)) return false;
    if (values.AtLeastOne && number < 1) return false;
  }
  if (!values.Limited) return true;
  if (values.ZeroToo && number == 0) return true;
  return number >= values.Min && number <= values.Max;
}

uint8_t ChoiceOfText(const FieldValues& values, const std::string& text) {
  for (uint8_t n = 0; n < values.NameCount; ++n) {
    if (SameInAnyCase(text, values.Names[n])) return n;
  }
  return values.NameCount;
}

bool ScanWholeCount(const std::string& text, uint32_t& count) {
  if (text.empty()) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + uint64_t(c - '0');
    if (value > UINT32_MAX) return false;
  }
  count = uint32_t(value);
  return true;
}

}  // namespace vexalon
