// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/display_surface.h"

#include <algorithm>

namespace vexalon {

void DisplaySurface::SetPixel(int column, int row, uint8_t index) {
  image_->SetPixel(column, row, index);
  if (column >= 0 && row >= 0 && column < image_->Width() && row < image_->Height()) {
    Touch(column, row, column + 1, row + 1);
  }
}

void DisplaySurface::FillBlock(int left, int top, int right, int bottom, uint8_t index) {
  image_->FillBlock(left, top, right, bottom, index);
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, image_->Width());
  bottom = std::min(bottom, image_->Height());
  if (right > left && bottom > top) Touch(left, top, right, bottom);
}

int DisplaySurface::ReadBack(int column, int row) const {
  return image_->ReadBack(column, row);
}

void DisplaySurface::Touch(int left, int top, int right, int bottom) {
  drawn_ += int64_t(right - left) * (bottom - top);
  if (dirtyRight_ == dirtyLeft_) {
    dirtyLeft_ = left, dirtyTop_ = top, dirtyRight_ = right, dirtyBottom_ = bottom;
    return;
  }
  dirtyLeft_ = std::min(dirtyLeft_, left);
  dirtyTop_ = std::min(dirtyTop_, top);
  dirtyRight_ = std::max(dirtyRight_, right);
  dirtyBottom_ = std::max(dirtyBottom_, bottom);
}

void DisplaySurface::Flush() {
  if (dirtyRight_ == dirtyLeft_) return;
  if (smooth_) {
    // The output pixels that hold a touched sample.
    const int n = smooth_->Samples();
    smooth_->UpdateSamples(dirtyLeft_, dirtyTop_, dirtyRight_, dirtyBottom_);
    dirtyLeft_ /= n, dirtyTop_ /= n;
    dirtyRight_ = (dirtyRight_ + n - 1) / n, dirtyBottom_ = (dirtyBottom_ + n - 1) / n;
  }
  view_.update(QRect(dirtyLeft_, dirtyTop_, dirtyRight_ - dirtyLeft_, dirtyBottom_ - dirtyTop_));
  dirtyLeft_ = dirtyTop_ = dirtyRight_ = dirtyBottom_ = 0;
}

}  // namespace vexalon
