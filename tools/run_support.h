// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "image/indexed_image.h"

namespace vexalon {

constexpr int kBadInput = 2;
constexpr int kWriteFailed = 1;

// Prints "vexalon-render: message" and returns status.
int Fail(int status, const std::string& message);

// Whether the path names an existing file (a link counts by its target).
bool FileExists(const std::string& path);

// The built-in gradient, or the palette file's colours in its place. False with a message
// when the file cannot be read.
bool PictureTable(const std::string& palettePath, ColorTable& table, std::string& error);

}  // namespace vexalon
