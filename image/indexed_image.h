// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/color_settings.h"

namespace vexalon {

struct Rgb {
  uint8_t Red, Green, Blue;
};

inline bool operator==(Rgb a, Rgb b) {
  return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue;
}
inline bool operator!=(Rgb a, Rgb b) {
  return !(a == b);
}

using ColorTable = std::array<Rgb, 256>;

// The picture: one colour-table index per pixel, rows counted from the top, and a table of 256
// colours. Recolouring changes only the table, never the indices. A new image is cleared (every
// pixel 255) with an all-black table.
class IndexedImage {
 public:
  static constexpr int kMaxSide = 65535;

  // Throws std::invalid_argument for a side outside 1..kMaxSide and std::bad_alloc when the
  // pixels cannot be allocated.
  IndexedImage(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Every pixel becomes 255.
  void Clear();

  // Outside the image: ignored.
  void SetPixel(int column, int row, uint8_t index);

  // Columns left..right-1 and rows top..bottom-1 become index, clipped to the image.
  void FillBlock(int left, int top, int right, int bottom, uint8_t index);

  // A width x height block of indices, rows one after another, goes to columns left.. and rows
  // top..; what falls outside the image is left out.
  void CopyBlock(int left, int top, int width, int height, const uint8_t* indices);
  // The stored index; throws std::out_of_range outside the image.
  uint8_t IndexAt(int column, int row) const;

  // The first table entry with the colour of the pixel's entry, so any index whose colour
  // equals entry 0's reads back as 0. Outside the image: -1, which matches no entry.
  int ReadBack(int column, int row) const;
  // What ReadBack gives for a pixel of this index.
  int ReadBackOf(uint8_t index) const { return firstEqual_[index]; }

  // Index 0..255; throws std::out_of_range otherwise.
  const Rgb& Entry(int index) const;
  void SetEntry(int index, Rgb colour);

  const ColorTable& Table() const { return table_; }
  void SetTable(const ColorTable& table);

  // Width() indices of one row, row 0 at the top; throws std::out_of_range outside the image.
  const uint8_t* Row(int row) const;

 private:
  bool Inside(int column, int row) const {
    return column >= 0 && column < width_ && row >= 0 && row < height_;
  }
  std::size_t Offset(int column, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(column);
  }
  void UpdateFirstEqual();

  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
  ColorTable table_;
  // For each index, the first entry of the same colour: read-back runs once per rendered
  // sample, so the table search is done when the table changes instead.
  std::array<uint8_t, 256> firstEqual_;
};

// The gradient of the five user colours: entry 0 Background, 255 Shadow, 1..127 From towards
// Through, 128..254 Through towards To, in 16-bit integer arithmetic.
ColorTable GradientTable(const ColorSettingsRecord& settings);

// Replaces the image's table by the gradient; the pixels stay.
void BuildGradient(IndexedImage& image, const ColorSettingsRecord& settings);

// A new image of that size with the gradient, cleared to 255 (throws like the constructor).
// The caller's current image is untouched if this throws.
std::unique_ptr<IndexedImage> RecreateImage(int width, int height,
                                            const ColorSettingsRecord& settings);

}  // namespace vexalon
