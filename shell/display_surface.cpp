#include "shell/display_surface.h"

namespace vexalon {

void DisplaySurface::SetPixel(int column, int row, uint8_t index) {
  image_->SetPixel(column, row, index);
  Touch(QRect(column, row, 1, 1));
}

void DisplaySurface::FillBlock(int left, int top, int right, int bottom, uint8_t index) {
  image_->FillBlock(left, top, right, bottom, index);
  if (right > left && bottom > top) Touch(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

int DisplaySurface::ReadBack(int column, int row) const { return image_->ReadBack(column, row); }

void DisplaySurface::Touch(const QRect& area) {
  const QRect clipped = area.intersected(QRect(0, 0, image_->Width(), image_->Height()));
  if (!clipped.isEmpty()) dirty_ = dirty_.united(clipped);
}

void DisplaySurface::Flush() {
  if (dirty_.isEmpty()) return;
  view_.update(dirty_);
  dirty_ = QRect();
}

}  // namespace vexalon
