// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/true_colour_bmp.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace vexalon {

namespace {

void Put16(uint8_t* out, uint32_t value) {
  out[0] = uint8_t(value);
  out[1] = uint8_t(value >> 8);
}

void Put32(uint8_t* out, uint32_t value) {
  Put16(out, value & 0xFFFFu);
  Put16(out + 2, value >> 16);
}

constexpr uint32_t kPixelsPerMeter = 2835;  // 72 dots per inch

}  // namespace

std::size_t Bmp24RowBytes(int width) {
  return (std::size_t(width) * 3u + 3u) & ~std::size_t(3u);
}

std::size_t Bmp24FileBytes(int width, int height) {
  const std::size_t pixels = Bmp24RowBytes(width) * std::size_t(height);
  if (pixels > std::numeric_limits<uint32_t>::max() - kBmp24HeadBytes)
    throw std::length_error("the picture is too large for a BMP file");
  return kBmp24HeadBytes + pixels;
}

std::vector<uint8_t> Bmp24Head(int width, int height) {
  const std::size_t fileBytes = Bmp24FileBytes(width, height);
  std::vector<uint8_t> head(kBmp24HeadBytes, 0);
  uint8_t* out = head.data();
  out[0] = 'B';
  out[1] = 'M';
  Put32(out + 2, uint32_t(fileBytes));
  Put32(out + 10, uint32_t(kBmp24HeadBytes));  // the pixels follow the headers
  uint8_t* info = out + 14;
  Put32(info + 0, 40);
  Put32(info + 4, uint32_t(width));
  Put32(info + 8, uint32_t(height));  // positive: bottom row first
  Put16(info + 12, 1);                // planes
  Put16(info + 14, 24);               // bits per pixel
  Put32(info + 16, 0);                // no compression
  Put32(info + 20, uint32_t(fileBytes - kBmp24HeadBytes));
  Put32(info + 24, kPixelsPerMeter);
  Put32(info + 28, kPixelsPerMeter);
  return head;  // no colour table: colours used and important stay 0
}

std::size_t Bmp24RowOffset(int width, int height, int row) {
  return kBmp24HeadBytes + Bmp24RowBytes(width) * std::size_t(height - 1 - row);
}

void Bmp24Row(const uint8_t* rgb, int width, uint8_t* out) {
  for (int x = 0; x < width; ++x, rgb += 3, out += 3) {
    out[0] = rgb[2];
    out[1] = rgb[1];
    out[2] = rgb[0];
  }
  std::memset(out, 0, Bmp24RowBytes(width) - std::size_t(width) * 3u);
}

std::vector<uint8_t> Bmp24File(const TrueColourImage& image) {
  if (image.Depth() != 8) throw std::invalid_argument("a BMP file holds 8-bit components only");
  if (image.HasAlpha()) throw std::invalid_argument("a 24-bit BMP file holds no alpha channel");
  std::vector<uint8_t> file = Bmp24Head(image.Width(), image.Height());
  file.resize(Bmp24FileBytes(image.Width(), image.Height()));
  for (int y = 0; y < image.Height(); ++y) {
    Bmp24Row(image.Row(y), image.Width(),
             file.data() + Bmp24RowOffset(image.Width(), image.Height(), y));
  }
  return file;
}

}  // namespace vexalon
