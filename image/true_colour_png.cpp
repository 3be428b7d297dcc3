// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/true_colour_png.h"

#include <algorithm>

namespace vexalon {

PngLayout TrueColourLayout(int width, int height, int depth) {
  PngLayout layout;
  layout.Width = width;
  layout.Height = height;
  layout.BitDepth = depth;
  layout.ColorType = 2;
  return layout;
}

std::string EncodeTrueColourPng(const TrueColourImage& image, int threads) {
  std::string out;
  PngStreamWriter writer(TrueColourLayout(image.Width(), image.Height(), image.Depth()), threads,
                         [&out](const char* data, std::size_t size) {
                           out.append(data, size);
                           return true;
                         });
  const int batch = writer.BatchRows();
  for (int row = 0; row < image.Height(); row += batch) {
    writer.AddRows(image.Row(row), std::min(batch, image.Height() - row));
  }
  writer.Finish();
  return out;
}

}  // namespace vexalon
