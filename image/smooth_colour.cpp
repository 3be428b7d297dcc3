// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/smooth_colour.h"

#include <cmath>
#include <stdexcept>

namespace vexalon {

namespace {

std::array<double, 256> MakeLinearValues() {
  std::array<double, 256> values{};
  for (int c = 0; c < 256; ++c) {
    const double s = double(c) / 255.0;
    values[std::size_t(c)] = s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  }
  return values;
}

double DisplayValue(double mean) {
  if (mean <= 0.0031308) return 12.92 * mean;
  return 1.055 * std::pow(mean, 1.0 / 2.4) - 0.055;
}

double Rounded(double scaled, double top) {
  const double value = std::floor(scaled + 0.5);
  if (!(value > 0.0)) return 0.0;
  return value > top ? top : value;
}

}  // namespace

const std::array<double, 256>& LinearValues() {
  static const std::array<double, 256> values = MakeLinearValues();
  return values;
}

uint8_t EncodeLinear8(double mean) {
  return uint8_t(Rounded(DisplayValue(mean) * 255.0, 255.0));
}

uint16_t EncodeLinear16(double mean) {
  return uint16_t(Rounded(DisplayValue(mean) * 65535.0, 65535.0));
}

SmoothColouring::SmoothColouring(const ColorTable& table, int n) : n_(n) {
  if (n < kMinSupersample || n > kMaxSupersample)
    throw std::invalid_argument("supersampling outside 1 to 8");
  const std::array<double, 256>& linear = LinearValues();
  for (std::size_t k = 0; k < 256; ++k) {
    linear_[k] = {linear[table[k].Red], linear[table[k].Green], linear[table[k].Blue]};
  }
  std::array<uint8_t, kMaxSupersample * kMaxSupersample> row{};
  std::array<const uint8_t*, kMaxSupersample> rows{};
  for (int j = 0; j < n; ++j) rows[std::size_t(j)] = row.data();
  for (int k = 0; k < 256; ++k) {
    row.fill(uint8_t(k));
    const Mean mean = MeanOf(rows.data(), 0);
    uniform8_[std::size_t(k)] = {EncodeLinear8(mean.Red), EncodeLinear8(mean.Green),
                                 EncodeLinear8(mean.Blue)};
    uniform16_[std::size_t(k)] = {EncodeLinear16(mean.Red), EncodeLinear16(mean.Green),
                                  EncodeLinear16(mean.Blue)};
  }
}

SmoothColouring::Mean SmoothColouring::MeanOf(const uint8_t* const* sampleRows, int column) const {
  double red = 0.0, green = 0.0, blue = 0.0;
  const std::size_t first = std::size_t(column) * std::size_t(n_);
  for (int j = 0; j < n_; ++j) {
    const uint8_t* samples = sampleRows[j] + first;
    for (int i = 0; i < n_; ++i) {
      const Mean& value = linear_[samples[i]];
      red += value.Red;
      green += value.Green;
      blue += value.Blue;
    }
  }
  const double count = double(n_ * n_);
  return {red / count, green / count, blue / count};
}

bool SmoothColouring::Uniform(const uint8_t* const* sampleRows, int column) const {
  const std::size_t first = std::size_t(column) * std::size_t(n_);
  const uint8_t index = sampleRows[0][first];
  for (int j = 0; j < n_; ++j) {
    const uint8_t* samples = sampleRows[j] + first;
    for (int i = 0; i < n_; ++i) {
      if (samples[i] != index) return false;
    }
  }
  return true;
}

Rgb SmoothColouring::Pixel8(const uint8_t* const* sampleRows, int column) const {
  if (Uniform(sampleRows, column))
    return uniform8_[sampleRows[0][std::size_t(column) * std::size_t(n_)]];
  const Mean mean = MeanOf(sampleRows, column);
  return {EncodeLinear8(mean.Red), EncodeLinear8(mean.Green), EncodeLinear8(mean.Blue)};
}

Rgb16 SmoothColouring::Pixel16(const uint8_t* const* sampleRows, int column) const {
  if (Uniform(sampleRows, column))
    return uniform16_[sampleRows[0][std::size_t(column) * std::size_t(n_)]];
  const Mean mean = MeanOf(sampleRows, column);
  return {EncodeLinear16(mean.Red), EncodeLinear16(mean.Green), EncodeLinear16(mean.Blue)};
}

void SmoothColouring::Row8(const uint8_t* const* sampleRows, int width, uint8_t* rgb) const {
  for (int x = 0; x < width; ++x, rgb += 3) {
    const Rgb pixel = Pixel8(sampleRows, x);
    rgb[0] = pixel.Red;
    rgb[1] = pixel.Green;
    rgb[2] = pixel.Blue;
  }
}

void SmoothColouring::Row16(const uint8_t* const* sampleRows, int width, uint16_t* rgb) const {
  for (int x = 0; x < width; ++x, rgb += 3) {
    const Rgb16 pixel = Pixel16(sampleRows, x);
    rgb[0] = pixel.Red;
    rgb[1] = pixel.Green;
    rgb[2] = pixel.Blue;
  }
}

}  // namespace vexalon
