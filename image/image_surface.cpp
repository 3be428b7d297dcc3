// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/image_surface.h"

namespace vexalon {

void ImageSurface::SetPixel(int column, int row, uint8_t index) {
  image_.SetPixel(column, row, index);
}

void ImageSurface::FillBlock(int left, int top, int right, int bottom, uint8_t index) {
  image_.FillBlock(left, top, right, bottom, index);
}

int ImageSurface::ReadBack(int column, int row) const {
  return image_.ReadBack(column, row);
}

}  // namespace vexalon
