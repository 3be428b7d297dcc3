// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/smooth_colour.h"

namespace vexalon {

// A true-colour picture, rows from the top, each pixel red, green, blue of 8 or 16 bits, kept in
// the order PNG stores them (16-bit components most significant byte first).
class TrueColourImage {
 public:
  // Sides 1..65535 and depth 8 or 16; throws std::invalid_argument otherwise, std::bad_alloc
  // when the pixels cannot be allocated. A new picture is black.
  TrueColourImage(int width, int height, int depth);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Depth() const { return depth_; }
  std::size_t RowBytes() const { return TrueColourRowBytes(width_, depth_); }

  // Row 0 at the top; throws std::out_of_range outside the picture.
  const uint8_t* Row(int row) const;
  uint8_t* Row(int row);

  // The pixel's components (0..255 at depth 8); throws std::out_of_range outside the picture.
  Rgb16 PixelAt(int column, int row) const;

  static std::size_t TrueColourRowBytes(int width, int depth) {
    return std::size_t(width) * 3u * std::size_t(depth / 8);
  }

 private:
  int width_, height_, depth_;
  std::vector<uint8_t> bytes_;
};

// 3 * width 16-bit components as PNG stores them, most significant byte first.
void StoreComponents16(const uint16_t* rgb, int width, uint8_t* out);

}  // namespace vexalon
