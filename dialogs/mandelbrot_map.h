// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs/julia_preview.h"

namespace vexalon {

// The constant picker's map: the Mandelbrot set in black on white, 100 x 100
// with a one-pixel black frame, over the same plane window as the preview
// (real -2.5 to 1.5 left to right, imaginary 1.5 to -1.5 top to bottom). Pixel
// (u, v) shows the point that a click on it picks, u / 100 * 4 - 2.5 +
// (1.5 - v / 100 * 3) i, so that the map never misleads the user.
TwoColorBitmap MandelbrotMap();

// The map, made once.
const TwoColorBitmap& TheMandelbrotMap();

}  // namespace vexalon
