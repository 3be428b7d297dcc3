// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/indexed_image.h"
#include "image/smooth_picture.h"
#include "image/true_colour_image.h"

class QMimeData;

namespace vexalon {

// A copy of the image as it is now, with its colour table, in the forms other
// programs paste: image/bmp (the 8-bit packed bitmap behind a file header) and
// image/png. Later drawing does not change it.
QMimeData* MakeImageMimeData(const IndexedImage& image);
// The smooth picture in the same forms, 24 bits a pixel.
QMimeData* MakeImageMimeData(const SmoothPicture& smooth);
// A true-colour picture (a lit one) in the same forms, 24 bits a pixel; the PNG from
// `transparent` instead where given, with its opacity, as a BMP holds none.
QMimeData* MakeImageMimeData(const TrueColourImage& picture,
                             const TrueColourImage* transparent = nullptr);

}  // namespace vexalon
