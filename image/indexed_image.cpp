// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/indexed_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

namespace vexalon {

IndexedImage::IndexedImage(int width, int height) : width_(width), height_(height) {
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) {
    throw std::invalid_argument("image sides must be 1 to 65535 pixels");
  }
  const std::size_t columns = static_cast<std::size_t>(width);
  const std::size_t rows = static_cast<std::size_t>(height);
  if (columns > SIZE_MAX / rows) throw std::bad_alloc();
  pixels_.assign(columns * rows, 255);
  table_.fill(Rgb{0, 0, 0});
  UpdateFirstEqual();
}

void IndexedImage::Clear() {
  std::fill(pixels_.begin(), pixels_.end(), uint8_t{255});
}

void IndexedImage::SetPixel(int column, int row, uint8_t index) {
  if (Inside(column, row)) pixels_[Offset(column, row)] = index;
}

void IndexedImage::FillBlock(int left, int top, int right, int bottom, uint8_t index) {
  const int firstColumn = std::max(left, 0);
  const int endColumn = std::min(right, width_);
  const int firstRow = std::max(top, 0);
  const int endRow = std::min(bottom, height_);
  if (firstColumn >= endColumn || firstRow >= endRow) return;
  const std::size_t count = static_cast<std::size_t>(endColumn - firstColumn);
  for (int row = firstRow; row < endRow; ++row) {
    std::memset(&pixels_[Offset(firstColumn, row)], index, count);
  }
}

void IndexedImage::CopyBlock(int left, int top, int width, int height, const uint8_t* indices) {
  if (width <= 0 || height <= 0) return;
  const int firstColumn = std::max(left, 0);
  const int endColumn = int(std::min<int64_t>(int64_t(left) + width, width_));
  const int firstRow = std::max(top, 0);
  const int endRow = int(std::min<int64_t>(int64_t(top) + height, height_));
  if (firstColumn >= endColumn || firstRow >= endRow) return;
  const std::size_t count = static_cast<std::size_t>(endColumn - firstColumn);
  for (int row = firstRow; row < endRow; ++row) {
    const uint8_t* from = indices + std::size_t(int64_t(row) - top) * std::size_t(width) +
                          std::size_t(int64_t(firstColumn) - left);
    std::memcpy(&pixels_[Offset(firstColumn, row)], from, count);
  }
}

uint8_t IndexedImage::IndexAt(int column, int row) const {
  if (!Inside(column, row)) throw std::out_of_range("pixel outside the image");
  return pixels_[Offset(column, row)];
}

int IndexedImage::ReadBack(int column, int row) const {
  if (!Inside(column, row)) return -1;
  return firstEqual_[pixels_[Offset(column, row)]];
}

const Rgb& IndexedImage::Entry(int index) const {
  if (index < 0 || index > 255) throw std::out_of_range("colour-table index outside 0 to 255");
  return table_[static_cast<std::size_t>(index)];
}

void IndexedImage::SetEntry(int index, Rgb colour) {
  if (index < 0 || index > 255) throw std::out_of_range("colour-table index outside 0 to 255");
  table_[static_cast<std::size_t>(index)] = colour;
  UpdateFirstEqual();
}

void IndexedImage::SetTable(const ColorTable& table) {
  table_ = table;
  UpdateFirstEqual();
}

const uint8_t* IndexedImage::Row(int row) const {
  if (row < 0 || row >= height_) throw std::out_of_range("row outside the image");
  return &pixels_[Offset(0, row)];
}

void IndexedImage::UpdateFirstEqual() {
  // Sorting colour-then-index puts each colour's lowest index at the start of its run.
  std::array<uint32_t, 256> keys;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Rgb& c = table_[i];
    keys[i] = (static_cast<uint32_t>(c.Red) << 24) | (static_cast<uint32_t>(c.Green) << 16) |
              (static_cast<uint32_t>(c.Blue) << 8) | static_cast<uint32_t>(i);
  }
  std::sort(keys.begin(), keys.end());
  std::size_t start = 0;
  while (start < keys.size()) {
    std::size_t end = start + 1;
    while (end < keys.size() && (keys[end] >> 8) == (keys[start] >> 8)) ++end;
    const uint8_t first = static_cast<uint8_t>(keys[start] & 0xFFu);
    for (std::size_t k = start; k < end; ++k) firstEqual_[keys[k] & 0xFFu] = first;
    start = end;
  }
}

}  // namespace vexalon
