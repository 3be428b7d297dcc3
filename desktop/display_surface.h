// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "desktop/image_view.h"
#include "desktop/run_picture.h"
#include "image/indexed_image.h"
#include "image/smooth_picture.h"

namespace vexalon {

// Puts the pixels into the image (what lies outside it is left out).
void PutPixels(IndexedImage& image, const DrawnPixels& pixels);

// The window's side of the drawing: the pixels a run has drawn on the calculation thread go
// into the picture shown, and the view repaints the parts they changed. With a smooth
// picture they are its samples, and the output pixels that hold them are averaged again.
class DisplaySurface {
 public:
  explicit DisplaySurface(ImageView& view) : view_(view) {}

  // The image drawn into: the picture itself, or the samples of `smooth`.
  void SetImage(IndexedImage* image) { image_ = image, smooth_ = nullptr; }
  void SetSmoothPicture(SmoothPicture* smooth) {
    image_ = &smooth->SampleImage(), smooth_ = smooth;
  }

  // Puts the pixels in place (what lies outside the image is left out) and has the view show
  // them.
  void Show(const DrawnPixels& pixels);

 private:
  ImageView& view_;
  IndexedImage* image_ = nullptr;
  SmoothPicture* smooth_ = nullptr;
};

}  // namespace vexalon
