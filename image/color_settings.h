// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexalon {

// The five user colours as the colour editor edits them in place: red, green and blue of From,
// Through, To, Background and Shadow, each a NUL-terminated decimal text of at most three
// characters. The numbers are converted afresh at every use.
struct ColorSettingsRecord {
  char Slot[15][4];
};

// First slot (red) of each colour; green and blue follow it.
constexpr int kFromSlot = 0;
constexpr int kThroughSlot = 3;
constexpr int kToSlot = 6;
constexpr int kBackgroundSlot = 9;
constexpr int kShadowSlot = 12;

// Program-wide; all slots empty until SetDefaultColors runs.
extern ColorSettingsRecord ColorSettings;

void SetDefaultColors(ColorSettingsRecord& settings);

// atoi-style: white space, an optional sign, then decimal digits up to the first other
// character; no digits give 0. The value wraps modulo 2^16 into a signed 16-bit number.
int16_t SlotValue(const char* slot);

// The same, reading at most capacity characters, for a slot that may lack its NUL.
int16_t SlotValue(const char* slot, std::size_t capacity);

}  // namespace vexalon
