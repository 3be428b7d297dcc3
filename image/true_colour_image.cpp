// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/true_colour_image.h"

#include <stdexcept>

namespace vexalon {

TrueColourImage::TrueColourImage(int width, int height, int depth, bool alpha)
    : width_(width), height_(height), depth_(depth), alpha_(alpha) {
  if (width < 1 || width > 65535 || height < 1 || height > 65535)
    throw std::invalid_argument("picture side outside 1 to 65535");
  if (depth != 8 && depth != 16) throw std::invalid_argument("depth other than 8 or 16 bits");
  bytes_.assign(RowBytes() * std::size_t(height), 0);
}

const uint8_t* TrueColourImage::Row(int row) const {
  if (row < 0 || row >= height_) throw std::out_of_range("row outside the picture");
  return bytes_.data() + RowBytes() * std::size_t(row);
}

uint8_t* TrueColourImage::Row(int row) {
  return const_cast<uint8_t*>(static_cast<const TrueColourImage&>(*this).Row(row));
}

const uint8_t* TrueColourImage::PixelBytes(int column, int row) const {
  if (column < 0 || column >= width_) throw std::out_of_range("column outside the picture");
  return Row(row) + std::size_t(column) * std::size_t(Channels()) * std::size_t(depth_ / 8);
}

Rgb16 TrueColourImage::PixelAt(int column, int row) const {
  const uint8_t* pixel = PixelBytes(column, row);
  if (depth_ == 8) return {pixel[0], pixel[1], pixel[2]};
  auto at = [pixel](int k) { return uint16_t(pixel[2 * k] << 8 | pixel[2 * k + 1]); };
  return {at(0), at(1), at(2)};
}

uint16_t TrueColourImage::AlphaAt(int column, int row) const {
  const uint8_t* pixel = PixelBytes(column, row);
  if (!alpha_) return depth_ == 8 ? 255 : 65535;
  if (depth_ == 8) return pixel[3];
  return uint16_t(pixel[6] << 8 | pixel[7]);
}

void StoreComponents16(const uint16_t* rgb, int width, uint8_t* out, int channels) {
  for (std::size_t k = 0; k < std::size_t(width) * std::size_t(channels); ++k) {
    out[2 * k] = uint8_t(rgb[k] >> 8);
    out[2 * k + 1] = uint8_t(rgb[k]);
  }
}

}  // namespace vexalon
