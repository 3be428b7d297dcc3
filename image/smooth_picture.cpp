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
  UpdateAll();
}

void SmoothPicture::Update(int left, int top, int right, int bottom) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width_);
  bottom = std::min(bottom, height_);
  if (left >= right) return;
  const int n = Samples();
  std::vector<const uint8_t*> rows(std::size_t(n), nullptr);
  for (int row = top; row < bottom; ++row) {
    for (int j = 0; j < n; ++j) rows[std::size_t(j)] = samples_.Row(row * n + j) + left * n;
    colouring_.Row8(rows.data(), right - left, picture_.Row(row) + std::size_t(left) * 3);
  }
}

void SmoothPicture::UpdateSamples(int left, int top, int right, int bottom) {
  const int n = Samples();
  Update(left / n, top / n, (right + n - 1) / n, (bottom + n - 1) / n);
}

void SmoothPicture::Recolour(const ColorTable& table) {
  colouring_ = SmoothColouring(table, Samples());
  samples_.SetTable(table);
  UpdateAll();
}

}  // namespace vexalon
