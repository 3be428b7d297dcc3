// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/smooth_colour.h"

namespace vexalon {

// A true-colour picture, rows from the top, each pixel red, green, blue (and, with alpha, its
// opacity, not premultiplied) of 8 or 16 bits, kept in the order PNG stores them (16-bit
// components most significant byte first).
class TrueColourImage {
 public:
  // Sides 1..65535 and depth 8 or 16; throws std::invalid_argument otherwise, std::bad_alloc
  // when the pixels cannot be allocated. A new picture is black.
  TrueColourImage(int width, int height, int depth, bool alpha = false);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Depth() const { return depth_; }
  bool HasAlpha() const { return alpha_; }
  int Channels() const { return alpha_ ? 4 : 3; }
  std::size_t RowBytes() const { return TrueColourRowBytes(width_, depth_, Channels()); }

  // Row 0 at the top; throws std::out_of_range outside the picture.
  const uint8_t* Row(int row) const;
  uint8_t* Row(int row);

  // The pixel's components (0..255 at depth 8); throws std::out_of_range outside the picture.
  Rgb16 PixelAt(int column, int row) const;
  // The pixel's opacity (0..255 at depth 8); the top value in a picture without alpha.
  uint16_t AlphaAt(int column, int row) const;

  static std::size_t TrueColourRowBytes(int width, int depth, int channels = 3) {
    return std::size_t(width) * std::size_t(channels) * std::size_t(depth / 8);
  }

 private:
  const uint8_t* PixelBytes(int column, int row) const;

  int width_, height_, depth_;
  bool alpha_;
  std::vector<uint8_t> bytes_;
};

// channels * width 16-bit components as PNG stores them, most significant byte first.
void StoreComponents16(const uint16_t* rgb, int width, uint8_t* out, int channels = 3);

}  // namespace vexalon
