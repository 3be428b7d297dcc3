// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/color_settings.h"

#include <cstring>

namespace vexalon {

ColorSettingsRecord ColorSettings = {};

namespace {

// White space as the C locale's isspace sees it, without its sign-extension pitfall.
bool IsCSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int16_t ToInt16(uint16_t value) {
  return value < 0x8000u ? static_cast<int16_t>(value) : static_cast<int16_t>(value - 0x10000);
}

}  // namespace

void SetDefaultColors(ColorSettingsRecord& settings) {
  static const char* const kDefaults[15] = {
      "50",  "80",  "70",   // From
      "24",  "79",  "120",  // Through
      "200", "190", "255",  // To
      "255", "255", "255",  // Background: white
      "25",  "25",  "25",   // Shadow: dark grey
  };
  for (int k = 0; k < 15; ++k) {
    std::memset(settings.Slot[k], 0, sizeof settings.Slot[k]);
    std::memcpy(settings.Slot[k], kDefaults[k], std::strlen(kDefaults[k]));  // at most 3
  }
}

int16_t SlotValue(const char* slot) {
  return SlotValue(slot, static_cast<std::size_t>(-1));
}

int16_t SlotValue(const char* slot, std::size_t capacity) {
  if (slot == nullptr) return 0;
  std::size_t at = 0;
  auto more = [&] { return at < capacity && slot[at] != '\0'; };
  while (more() && IsCSpace(slot[at])) ++at;
  bool negative = false;
  if (more() && (slot[at] == '+' || slot[at] == '-')) {
    negative = slot[at] == '-';
    ++at;
  }
  uint16_t value = 0;  // unsigned, so that long texts wrap instead of overflowing
  while (more() && IsDigit(slot[at])) {
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(slot[at] - '0'));
    ++at;
  }
  if (negative) value = static_cast<uint16_t>(0u - value);
  return ToInt16(value);
}

}  // namespace vexalon
