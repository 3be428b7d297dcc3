// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "image/indexed_image.h"

namespace vexalon {

// The image as an 8-bit palette PNG: pixel values are the indices, the palette
// is the image's colour table. Returns the file's bytes.
std::string EncodePalettePng(const IndexedImage& image);

}  // namespace vexalon
