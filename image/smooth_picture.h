// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "image/indexed_image.h"
#include "image/smooth_colour.h"
#include "image/true_colour_image.h"

namespace vexalon {

// A smooth picture kept whole, as the desktop program shows it: every sample of
// the N-times indexed picture, so that a colour change recolours it without
// calculating again, and the output picture averaged from them, red, green and
// blue per pixel, rows from the top.
class SmoothPicture {
 public:
  // The samples are cleared (every index 255) in `table`'s colours. Throws
  // std::invalid_argument when N * width or N * height lies outside
  // 1..IndexedImage::kMaxSide (or N outside 2..kMaxSupersample), and
  // std::bad_alloc when memory is short.
  SmoothPicture(int width, int height, int samples, const ColorTable& table);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Samples() const { return colouring_.Samples(); }  // per side of an output pixel

  // The N * Width() x N * Height() samples, in the colours of the picture.
  IndexedImage& SampleImage() { return samples_; }
  const IndexedImage& SampleImage() const { return samples_; }

  // Output pixels left..right-1 of rows top..bottom-1 are made again from their
  // samples (clipped to the picture).
  void Update(int left, int top, int right, int bottom);
  void UpdateAll() { Update(0, 0, width_, height_); }
  // The output pixels that hold samples left..right-1 of sample rows top..bottom-1.
  void UpdateSamples(int left, int top, int right, int bottom);

  // The samples' colours become `table`, and every output pixel follows.
  void Recolour(const ColorTable& table);

  // The output picture, 8 bits a component.
  const TrueColourImage& Picture() const { return picture_; }
  // 3 * Width() bytes: red, green, blue of each pixel of the row.
  const uint8_t* Row(int row) const { return picture_.Row(row); }

 private:
  int width_, height_;
  IndexedImage samples_;
  SmoothColouring colouring_;
  TrueColourImage picture_;
};

}  // namespace vexalon
