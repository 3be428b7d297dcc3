// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>

#include "image/color_settings.h"
#include "image/indexed_image.h"

namespace vexalon {
namespace {

ColorSettingsRecord Defaults() {
  ColorSettingsRecord settings{};
  SetDefaultColors(settings);
  return settings;
}

void SetSlot(ColorSettingsRecord& settings, int slot, const char* text) {
  std::memset(settings.Slot[slot], 0, sizeof settings.Slot[slot]);
  std::memcpy(settings.Slot[slot], text, std::strlen(text));
}

TEST(ImageGradient, DefaultEntries) {
  struct Row {
    int entry;
    Rgb colour;
  };
  const Row rows[] = {
      {0, {255, 255, 255}},   {1, {50, 80, 70}},    {2, {50, 80, 70}},    {64, {38, 80, 94}},
      {127, {25, 80, 119}},   {128, {24, 79, 120}}, {129, {25, 79, 121}}, {192, {112, 134, 187}},
      {254, {197, 188, 252}}, {255, {25, 25, 25}},
  };
  const ColorTable table = GradientTable(Defaults());
  for (const Row& row : rows) {
    const Rgb& got = table[static_cast<std::size_t>(row.entry)];
    EXPECT_EQ(got, row.colour) << "entry " << row.entry << " is " << int(got.Red) << ' '
                               << int(got.Green) << ' ' << int(got.Blue);
  }
}

TEST(ImageGradient, RampsStartExactlyAndNeverReachTheirEnd) {
  const ColorTable table = GradientTable(Defaults());
  EXPECT_EQ(table[1], (Rgb{50, 80, 70}));     // From
  EXPECT_EQ(table[128], (Rgb{24, 79, 120}));  // Through
  for (const Rgb& entry : table) EXPECT_NE(entry, (Rgb{200, 190, 255})) << "To is in no entry";
}

TEST(ImageGradient, FallingRampTruncatesTowardZero) {
  // (24 - 50) * 63 / 128 = -12.8 gives -12: red 38, not 37.
  EXPECT_EQ(GradientTable(Defaults())[64].Red, 38);
}

TEST(ImageGradient, OutOfRangeSlots) {
  struct Case {
    int slot;
    const char* text;
    int entry;
    int red;
  };
  const Case cases[] = {
      // 999 * 126 wraps to -5198 in 16 bits: -5198 / 128 = -40, low byte 216 (215 unwrapped).
      {kThroughSlot, "999", 127, 216}, {kBackgroundSlot, "300", 0, 44}, {kBackgroundSlot, "", 0, 0},
      {kShadowSlot, "", 255, 0},       {kShadowSlot, "256", 255, 0},
  };
  for (const Case& c : cases) {
    ColorSettingsRecord settings = Defaults();
    SetSlot(settings, kFromSlot, "0");
    SetSlot(settings, c.slot, c.text);
    EXPECT_EQ(GradientTable(settings)[static_cast<std::size_t>(c.entry)].Red, c.red)
        << "slot " << c.slot << " \"" << c.text << "\" entry " << c.entry;
  }
}

TEST(ImageGradient, SlotWithoutTerminatorReadsOnlyItsOwnBytes) {
  ColorSettingsRecord settings = Defaults();
  std::memcpy(settings.Slot[kBackgroundSlot], "1234", 4);  // no NUL; the next slot holds "255"
  EXPECT_EQ(GradientTable(settings)[0].Red, 1234 & 0xFF);
}

TEST(ImageGradient, BuildGradientKeepsPixels) {
  IndexedImage image(2, 1);
  image.SetPixel(0, 0, 7);
  BuildGradient(image, Defaults());
  EXPECT_EQ(image.Table(), GradientTable(Defaults()));
  EXPECT_EQ(image.IndexAt(0, 0), 7);
  EXPECT_EQ(image.IndexAt(1, 0), 255);
}

}  // namespace
}  // namespace vexalon
