// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "image/indexed_image.h"

namespace vexalon {

// The built-in gradient, which frames have unless a palette file is given. Safe on any thread.
ColorTable BuiltInTable();

// The built-in gradient, or the palette file's colours in its place. False with a message
// when the file cannot be read.
bool PictureTable(const std::string& palettePath, ColorTable& table, std::string& error);

}  // namespace vexalon
