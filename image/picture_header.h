// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace vexalon {

// What a PNG or BMP file's header says of its picture.
struct PictureHeader {
  int Width = 0;
  int Height = 0;
  int Depth = 8;       // bits a colour component: 16 for a 16-bit PNG, else 8
  bool Alpha = false;  // a PNG with an alpha channel
};

// Reads the header of a PNG (by its signature) or a BMP file ("BM"); false with a message
// naming the file for anything else, or one that cannot be read.
bool ReadPictureHeader(const std::string& path, PictureHeader& header, std::string& error);

}  // namespace vexalon
