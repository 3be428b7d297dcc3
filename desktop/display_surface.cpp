// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/display_surface.h"

#include <QRect>
#include <cstddef>

namespace vexalon {

void PutPixels(IndexedImage& image, const DrawnPixels& pixels) {
  std::size_t offset = 0;
  for (const PictureArea& area : pixels.Areas) {
    image.CopyBlock(area.Left, area.Top, area.Width, area.Height, pixels.Indices.data() + offset);
    offset += std::size_t(area.Width) * std::size_t(area.Height);
  }
}

void DisplaySurface::Show(const DrawnPixels& pixels) {
  PutPixels(*image_, pixels);
  // Every sample is in place before any output pixel is averaged: one may hold samples of
  // two areas.
  const int n = smooth_ ? smooth_->Samples() : 1;
  QRect shown;  // one repaint of the bounds rather than one per area
  for (const PictureArea& area : pixels.Areas) {
    const int right = area.Left + area.Width, bottom = area.Top + area.Height;
    if (smooth_) smooth_->UpdateSamples(area.Left, area.Top, right, bottom);
    const int left = area.Left / n, top = area.Top / n;
    const QRect pixelsOut(left, top, (right + n - 1) / n - left, (bottom + n - 1) / n - top);
    view_.Uncover(pixelsOut);
    shown |= pixelsOut;
  }
  if (!shown.isEmpty()) view_.UpdatePicture(shown);
}

}  // namespace vexalon
