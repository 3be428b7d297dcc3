// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

#include "desktop/image_view.h"
#include "engine/render_surface.h"
#include "image/indexed_image.h"
#include "image/smooth_picture.h"

namespace vexalon {

// The renderers' surface on the desktop: every pixel goes into the image and is
// marked for the screen. Flush shows what was drawn since the last flush, in one
// repaint of the touched area rather than one per pixel. With a smooth picture
// the renderers draw its samples, and Flush first averages the touched rows.
class DisplaySurface : public RenderSurface {
 public:
  explicit DisplaySurface(ImageView& view) : view_(view) {}

  // The image drawn into: the picture itself, or the samples of `smooth`.
  void SetImage(IndexedImage* image) { image_ = image, smooth_ = nullptr; }
  void SetSmoothPicture(SmoothPicture* smooth) {
    image_ = &smooth->SampleImage(), smooth_ = smooth;
  }

  void SetPixel(int column, int row, uint8_t index) override;
  void FillBlock(int left, int top, int right, int bottom, uint8_t index) override;
  int ReadBack(int column, int row) const override;
  int ReadBackOf(uint8_t index) const override { return image_->ReadBackOf(index); }

  void Flush();

  // Pixels drawn since the last reset (a pixel drawn twice counts twice).
  int64_t Drawn() const { return drawn_; }
  void ResetDrawn() { drawn_ = 0; }

 private:
  // Marks the pixels [left, right) x [top, bottom), already inside the image.
  void Touch(int left, int top, int right, int bottom);

  ImageView& view_;
  IndexedImage* image_ = nullptr;
  SmoothPicture* smooth_ = nullptr;
  // The touched area as plain bounds: a pixel is drawn far more often than
  // the screen is updated.
  int64_t drawn_ = 0;
  int dirtyLeft_ = 0, dirtyTop_ = 0, dirtyRight_ = 0, dirtyBottom_ = 0;
};

}  // namespace vexalon
