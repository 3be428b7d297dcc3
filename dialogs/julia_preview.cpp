// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/julia_preview.h"

namespace vexalon {

namespace {

constexpr int kPreviewIterations = 7;

}  // namespace

TwoColorBitmap FramedWhiteBitmap(int width, int height) {
  TwoColorBitmap bitmap;
  bitmap.Width = width;
  bitmap.Height = height;
  bitmap.Pixels.assign(std::size_t(width) * std::size_t(height), kWhiteIndex);
  for (int column = 0; column < width; ++column) {
    bitmap.Set(column, 0, kBlackIndex);
    bitmap.Set(column, height - 1, kBlackIndex);
  }
  for (int row = 0; row < height; ++row) {
    bitmap.Set(0, row, kBlackIndex);
    bitmap.Set(width - 1, row, kBlackIndex);
  }
  return bitmap;
}

void RenderJuliaPreview(TwoColorBitmap& preview, double a, double b) {
  const int w = preview.Width;
  const int h = preview.Height;
  const double dx = 4.0 / w;
  const double dy = 3.0 / h;
  for (int u = 1; u <= w - 2; ++u) {
    for (int v = 1; v <= h - 2; ++v) {
      double x = u * dx - 2.5;
      double y = 1.5 - v * dy;
      int n = 0;
      double m = 0.0;
      while (m < 4.0 && n < kPreviewIterations) {
        ++n;
        const double nextX = x * x - y * y + a;
        const double nextY = 2.0 * x * y + b;
        x = nextX;
        y = nextY;
        m = x * x + y * y;
      }
      preview.Set(u, v, n == kPreviewIterations ? kBlackIndex : kWhiteIndex);
    }
  }
}

}  // namespace vexalon
