// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

namespace vexalon {

// A picture of two colours, one byte per pixel, rows from the top: 0 is black
// (entry 0 of its colour table), 1 white (entry 1).
struct TwoColorBitmap {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;  // Width * Height, row after row

  uint8_t At(int column, int row) const { return Pixels[std::size_t(row) * Width + column]; }
  void Set(int column, int row, uint8_t index) {
    Pixels[std::size_t(row) * Width + column] = index;
  }
};

inline constexpr uint8_t kBlackIndex = 0;
inline constexpr uint8_t kWhiteIndex = 1;

// The size of the constant picker's two pictures.
inline constexpr int kPickerBitmapSize = 100;

// A white picture with a one-pixel black frame along its four edges: the
// preview before anything has been computed into it.
TwoColorBitmap FramedWhiteBitmap(int width = kPickerBitmapSize, int height = kPickerBitmapSize);

// Draws the Julia set of z -> z^2 + w, w = a + bi, into the picture inside its
// frame: the picture spans real parts -2.5 to 1.5 left to right and imaginary
// parts 1.5 to -1.5 top to bottom. A point is inside (black) when none of its
// first six iterates reaches |z|^2 >= 4; seven iterations keep it quick. The
// frame pixels are left as they are.
void RenderJuliaPreview(TwoColorBitmap& preview, double a, double b);

}  // namespace vexalon
