// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "engine/render_surface.h"
#include "image/indexed_image.h"

namespace vexalon {

// The renderers' drawing surface on the picture itself: drawing index n stores n.
class ImageSurface : public RenderSurface {
 public:
  explicit ImageSurface(IndexedImage& image) : image_(image) {}

  void SetPixel(int column, int row, uint8_t index) override;
  void FillBlock(int left, int top, int right, int bottom, uint8_t index) override;
  int ReadBack(int column, int row) const override;
  int ReadBackOf(uint8_t index) const override { return image_.ReadBackOf(index); }

  IndexedImage& Image() const { return image_; }

 private:
  IndexedImage& image_;
};

}  // namespace vexalon
