// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/mandelbrot_map.h"

namespace vexalon {

namespace {

// Enough for the bulbs and the antenna to show at this size.
constexpr int kMapIterations = 50;

bool InMandelbrotSet(double re, double im) {
  double x = 0.0;
  double y = 0.0;
  for (int n = 0; n < kMapIterations; ++n) {
    const double nextX = x * x - y * y + re;
    const double nextY = 2.0 * x * y + im;
    x = nextX;
    y = nextY;
    if (x * x + y * y >= 4.0) return false;
  }
  return true;
}

}  // namespace

TwoColorBitmap MandelbrotMap() {
  TwoColorBitmap map = FramedWhiteBitmap(kPickerBitmapSize, kPickerBitmapSize);
  const int w = map.Width;
  const int h = map.Height;
  for (int v = 1; v <= h - 2; ++v) {
    // (1.5 * h - 3 v) / h rather than 1.5 - v / h * 3: the same point, but rows
    // the same distance above and below the real axis get imaginary parts of
    // exactly opposite sign, so the picture is exactly symmetric.
    const double im = (1.5 * h - 3.0 * v) / h;
    for (int u = 1; u <= w - 2; ++u) {
      const double re = (4.0 * u - 2.5 * w) / w;
      if (InMandelbrotSet(re, im)) map.Set(u, v, kBlackIndex);
    }
  }
  return map;
}

const TwoColorBitmap& TheMandelbrotMap() {
  static const TwoColorBitmap map = MandelbrotMap();
  return map;
}

}  // namespace vexalon
