// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/indexed_image.h"

namespace vexalon {

constexpr std::size_t kDibHeaderBytes = 40;           // BITMAPINFOHEADER
constexpr std::size_t kDibColorTableBytes = 256 * 4;  // blue, green, red, 0 per entry
constexpr std::size_t kBmpFileHeaderBytes = 14;
constexpr std::size_t kBmpBitsOffset = kBmpFileHeaderBytes + kDibHeaderBytes + kDibColorTableBytes;
constexpr int32_t kDibPixelsPerMeter = 2835;  // 72 dots per inch

// Bytes of one stored row: the width padded to a multiple of 4.
std::size_t DibRowBytes(int width);

// A packed device-independent bitmap of the image, the clipboard's CF_DIB layout: the header
// (8 bits, uncompressed, 256 colours, positive height for bottom-up rows), the colour table,
// then the rows from the bottom up, each padded with zeros.
std::vector<uint8_t> PackDib(const IndexedImage& image);

// The same bitmap as a .bmp file: the "BM" file header in front of PackDib.
std::vector<uint8_t> BmpFile(const IndexedImage& image);

// The .bmp file's bytes before its rows (kBmpBitsOffset of them): the file header, the bitmap
// header and the colour table. The rows follow bottom-up, DibRowBytes(width) each.
std::vector<uint8_t> BmpFileHead(int width, int height, const ColorTable& table);

}  // namespace vexalon
