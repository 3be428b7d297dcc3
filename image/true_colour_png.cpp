// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/true_colour_png.h"

namespace vexalon {

PngLayout TrueColourLayout(int width, int height, int depth, bool alpha) {
  PngLayout layout;
  layout.Width = width;
  layout.Height = height;
  layout.BitDepth = depth;
  layout.ColorType = alpha ? 6 : 2;
  return layout;
}

std::string EncodeTrueColourPng(const TrueColourImage& image, int threads) {
  return EncodePng(TrueColourLayout(image.Width(), image.Height(), image.Depth(), image.HasAlpha()),
                   threads, [&image](int row) { return image.Row(row); });
}

}  // namespace vexalon
