// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstddef>

#include "image/color_settings.h"
#include "image/indexed_image.h"

namespace vexalon {

namespace {

// Low 8 bits of a two's-complement value.
uint8_t LowByte(int value) {
  return static_cast<uint8_t>(static_cast<unsigned>(value) & 0xFFu);
}

// The value wrapped into -32768..32767, as the 16-bit product of the original arithmetic.
int Wrap16(int value) {
  const unsigned bits = static_cast<unsigned>(value) & 0xFFFFu;
  return bits >= 0x8000u ? static_cast<int>(bits) - 0x10000 : static_cast<int>(bits);
}

// One component of a ramp entry, step steps from a towards b. The divisor is 128 and division
// truncates toward zero, so a falling ramp rounds up and the ramp never reaches b.
uint8_t RampComponent(int a, int b, int step) {
  const int product = Wrap16((b - a) * step);
  return LowByte(a + product / 128);
}

struct Color16 {
  int Red, Green, Blue;
};

Color16 SettingsColor(const ColorSettingsRecord& settings, int firstSlot) {
  auto slot = [&](int k) { return SlotValue(settings.Slot[k], sizeof settings.Slot[k]); };
  return {slot(firstSlot), slot(firstSlot + 1), slot(firstSlot + 2)};
}

Rgb Reduced(Color16 c) {
  return {LowByte(c.Red), LowByte(c.Green), LowByte(c.Blue)};
}

Rgb RampEntry(Color16 a, Color16 b, int step) {
  return {RampComponent(a.Red, b.Red, step), RampComponent(a.Green, b.Green, step),
          RampComponent(a.Blue, b.Blue, step)};
}

}  // namespace

ColorTable GradientTable(const ColorSettingsRecord& settings) {
  const Color16 from = SettingsColor(settings, kFromSlot);
  const Color16 through = SettingsColor(settings, kThroughSlot);
  const Color16 to = SettingsColor(settings, kToSlot);
  ColorTable table;
  table[0] = Reduced(SettingsColor(settings, kBackgroundSlot));
  table[255] = Reduced(SettingsColor(settings, kShadowSlot));
  for (int i = 1; i <= 127; ++i) {
    table[static_cast<std::size_t>(i)] = RampEntry(from, through, i - 1);
  }
  for (int i = 128; i <= 254; ++i) {
    table[static_cast<std::size_t>(i)] = RampEntry(through, to, i - 128);
  }
  return table;
}

void BuildGradient(IndexedImage& image, const ColorSettingsRecord& settings) {
  image.SetTable(GradientTable(settings));
}

std::unique_ptr<IndexedImage> RecreateImage(int width, int height,
                                            const ColorSettingsRecord& settings) {
  auto image = std::make_unique<IndexedImage>(width, height);
  BuildGradient(*image, settings);
  image->Clear();
  return image;
}

}  // namespace vexalon
