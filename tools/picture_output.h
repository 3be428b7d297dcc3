#pragma once

#include <string>

#include "image/indexed_image.h"

namespace vexalon {

// True when the file name ends in .bmp (any letter case): such pictures are written as BMP.
bool IsBmpPath(const std::string& path);

// The picture's file as the name asks for it: an 8-bit BMP or an 8-bit palette PNG.
std::string EncodePicture(const IndexedImage& image, const std::string& path);

}  // namespace vexalon
