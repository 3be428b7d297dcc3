// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "image/color_settings.h"

namespace vexalon {
namespace {

TEST(ImageColorSettings, DefaultsFillEverySlot) {
  ColorSettingsRecord settings;
  std::memset(&settings, 'x', sizeof settings);  // stale bytes must not survive
  SetDefaultColors(settings);
  const char* const expected[15] = {"50",  "80",  "70",  "24",  "79", "120", "200", "190",
                                    "255", "255", "255", "255", "25", "25",  "25"};
  for (int k = 0; k < 15; ++k) {
    std::string padded = expected[k];
    padded.resize(4, '\0');
    EXPECT_EQ(std::string(settings.Slot[k], 4), padded) << "slot " << k;
  }
}

TEST(ImageColorSettings, SlotValueConversion) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {
      {"", 0},
      {"0", 0},
      {"255", 255},
      {"999", 999},
      {"  42", 42},
      {"\t\n7", 7},
      {"+12", 12},
      {"-12", -12},
      {"12ab", 12},
      {"ab12", 0},
      {"-", 0},
      {"+-3", 0},
      {"1 2", 1},
      {"32767", 32767},
      {"32768", -32768},
      {"65536", 0},
      {"65537", 1},
      {"-32769", 32767},
      {"99999999999999999999", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SlotValue(c.text), static_cast<int16_t>(c.value)) << '"' << c.text << '"';
  }
  EXPECT_EQ(SlotValue(nullptr), 0);
}

TEST(ImageColorSettings, BoundedSlotStopsAtCapacity) {
  // A slot without its NUL: the digits of the next slot must not be read.
  const char slots[8] = {'1', '2', '3', '4', '5', '6', '\0', '\0'};
  EXPECT_EQ(SlotValue(slots, 4), 1234);
  EXPECT_EQ(SlotValue(slots, 2), 12);
}

}  // namespace
}  // namespace vexalon
