// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/packed_dib.h"

#include <cstring>
#include <limits>
#include <new>

namespace vexalon {

namespace {

void Put16(std::vector<uint8_t>& out, std::size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& out, std::size_t at, uint32_t value) {
  Put16(out, at, value & 0xFFFFu);
  Put16(out, at + 2, value >> 16);
}

// Bytes of all rows; at most 65536 x 65535, which fits the header's 32-bit field.
std::size_t PixelBytes(int width, int height) {
  const std::size_t row = DibRowBytes(width);
  const std::size_t rows = static_cast<std::size_t>(height);
  const std::size_t limit = std::numeric_limits<std::size_t>::max() - kBmpFileHeaderBytes -
                            kDibHeaderBytes - kDibColorTableBytes;
  if (row > limit / rows) throw std::bad_alloc();
  return row * rows;
}

// Writes the header and table of the bitmap into out from offset at.
void WriteDibHeader(int width, int height, const ColorTable& table, std::size_t pixelBytes,
                    std::vector<uint8_t>& out, std::size_t at) {
  Put32(out, at + 0, static_cast<uint32_t>(kDibHeaderBytes));
  Put32(out, at + 4, static_cast<uint32_t>(width));
  Put32(out, at + 8, static_cast<uint32_t>(height));  // positive: bottom row first
  Put16(out, at + 12, 1);                             // planes
  Put16(out, at + 14, 8);                             // bits per pixel
  Put32(out, at + 16, 0);                             // no compression
  Put32(out, at + 20, static_cast<uint32_t>(pixelBytes));
  Put32(out, at + 24, static_cast<uint32_t>(kDibPixelsPerMeter));
  Put32(out, at + 28, static_cast<uint32_t>(kDibPixelsPerMeter));
  Put32(out, at + 32, 256);  // colours used
  Put32(out, at + 36, 0);    // all colours important

  std::size_t entry = at + kDibHeaderBytes;
  for (const Rgb& colour : table) {
    out[entry] = colour.Blue;
    out[entry + 1] = colour.Green;
    out[entry + 2] = colour.Red;
    out[entry + 3] = 0;
    entry += 4;
  }
}

// Writes the rows of the image into out from offset at, the bottom row first.
void WriteDibRows(const IndexedImage& image, std::vector<uint8_t>& out, std::size_t at) {
  const std::size_t rowBytes = DibRowBytes(image.Width());
  const std::size_t width = static_cast<std::size_t>(image.Width());
  for (int y = image.Height() - 1; y >= 0; --y) {
    std::memcpy(&out[at], image.Row(y), width);  // the padding is already zero
    at += rowBytes;
  }
}

}  // namespace

std::size_t DibRowBytes(int width) {
  return (static_cast<std::size_t>(width) + 3u) & ~static_cast<std::size_t>(3u);
}

std::vector<uint8_t> PackDib(const IndexedImage& image) {
  const std::size_t pixelBytes = PixelBytes(image.Width(), image.Height());
  std::vector<uint8_t> out(kDibHeaderBytes + kDibColorTableBytes + pixelBytes, 0);
  WriteDibHeader(image.Width(), image.Height(), image.Table(), pixelBytes, out, 0);
  WriteDibRows(image, out, kDibHeaderBytes + kDibColorTableBytes);
  return out;
}

std::vector<uint8_t> BmpFileHead(int width, int height, const ColorTable& table) {
  const std::size_t pixelBytes = PixelBytes(width, height);
  std::vector<uint8_t> out(kBmpBitsOffset, 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, static_cast<uint32_t>(kBmpBitsOffset + pixelBytes));
  Put32(out, 6, 0);  // two reserved words
  Put32(out, 10, static_cast<uint32_t>(kBmpBitsOffset));
  WriteDibHeader(width, height, table, pixelBytes, out, kBmpFileHeaderBytes);
  return out;
}

std::vector<uint8_t> BmpFile(const IndexedImage& image) {
  std::vector<uint8_t> out = BmpFileHead(image.Width(), image.Height(), image.Table());
  out.resize(kBmpBitsOffset + PixelBytes(image.Width(), image.Height()), 0);
  WriteDibRows(image, out, kBmpBitsOffset);
  return out;
}

}  // namespace vexalon
