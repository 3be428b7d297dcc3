// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/smooth_picture.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace vexalon {

namespace {

// The sample image's side: checked before anything is allocated.
int SampleSide(int side, int samples) {
  if (samples < 2 || samples > kMaxSupersample) {
    throw std::invalid_argument("samples per side outside 2..8");
  }
  if (side < 1 || side > IndexedImage::kMaxSide / samples) {
    throw std::invalid_argument("sample image too large");
  }
  return side * samples;
}

}  // namespace

SmoothPicture::SmoothPicture(int width, int height, int samples, const ColorTable& table)
    : width_(width),
      height_(height),
      samples_(SampleSide(width, samples), SampleSide(height, samples)),
      colouring_(table, samples),
      picture_(width, height, 8) {
  samples_.SetTable(table);
  Update(0, height_);
}

void SmoothPicture::Update(int top, int bottom) {
  top = std::max(top, 0);
  bottom = std::min(bottom, height_);
  const int n = Samples();
  std::vector<const uint8_t*> rows(std::size_t(n), nullptr);
  for (int row = top; row < bottom; ++row) {
    for (int j = 0; j < n; ++j) rows[std::size_t(j)] = samples_.Row(row * n + j);
    colouring_.Row8(rows.data(), width_, picture_.Row(row));
  }
}

void SmoothPicture::UpdateSampleRows(int top, int bottom) {
  const int n = Samples();
  Update(top / n, (bottom + n - 1) / n);
}

void SmoothPicture::Recolour(const ColorTable& table) {
  colouring_ = SmoothColouring(table, Samples());
  samples_.SetTable(table);
  Update(0, height_);
}

}  // namespace vexalon
