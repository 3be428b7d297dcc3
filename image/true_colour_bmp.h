// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/true_colour_image.h"

namespace vexalon {

// A 24-bit .bmp file: the "BM" file header, a BITMAPINFOHEADER (24 bits, uncompressed, positive
// height), then the rows from the bottom up, each blue, green, red per pixel and padded with
// zeros to a multiple of 4 bytes.
constexpr std::size_t kBmp24HeadBytes = 14 + 40;

std::size_t Bmp24RowBytes(int width);

// The file's size; throws std::length_error where it would not fit the header's 32-bit fields.
std::size_t Bmp24FileBytes(int width, int height);

// The file's first kBmp24HeadBytes bytes.
std::vector<uint8_t> Bmp24Head(int width, int height);

// Where picture row `row` (0 at the top) lies in the file.
std::size_t Bmp24RowOffset(int width, int height, int row);

// One row of 8-bit red, green, blue as the file stores it (Bmp24RowBytes(width) bytes).
void Bmp24Row(const uint8_t* rgb, int width, uint8_t* out);

// The whole file of an 8-bit picture; throws std::invalid_argument for a 16-bit one or one with
// alpha.
std::vector<uint8_t> Bmp24File(const TrueColourImage& image);

}  // namespace vexalon
