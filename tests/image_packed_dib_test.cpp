// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "image/color_settings.h"
#include "image/indexed_image.h"
#include "image/packed_dib.h"

namespace vexalon {
namespace {

uint32_t Read32(const std::vector<uint8_t>& bytes, std::size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

uint32_t Read16(const std::vector<uint8_t>& bytes, std::size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8;
}

// 3 x 2 with distinct pixels and a table whose entries tell blue, green and red apart.
IndexedImage Sample() {
  IndexedImage image(3, 2);
  ColorTable table;
  for (int i = 0; i < 256; ++i) {
    table[static_cast<std::size_t>(i)] = Rgb{uint8_t(i), uint8_t(255 - i), uint8_t(i ^ 0x55)};
  }
  image.SetTable(table);
  const uint8_t pixels[2][3] = {{1, 2, 3}, {4, 5, 6}};  // top row first
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) image.SetPixel(x, y, pixels[y][x]);
  }
  return image;
}

TEST(ImagePackedDib, HeaderFields) {
  const std::vector<uint8_t> dib = PackDib(Sample());
  ASSERT_EQ(dib.size(), 40u + 1024u + 8u);
  struct Field {
    std::size_t offset;
    int width;
    uint32_t value;
    const char* name;
  };
  const Field fields[] = {
      {0, 4, 40, "size"},
      {4, 4, 3, "width"},
      {8, 4, 2, "height (bottom-up)"},
      {12, 2, 1, "planes"},
      {14, 2, 8, "bit count"},
      {16, 4, 0, "compression"},
      {20, 4, 8, "image size"},
      {24, 4, 2835, "x resolution"},
      {28, 4, 2835, "y resolution"},
      {32, 4, 256, "colours used"},
      {36, 4, 0, "colours important"},
  };
  for (const Field& f : fields) {
    EXPECT_EQ(f.width == 4 ? Read32(dib, f.offset) : Read16(dib, f.offset), f.value) << f.name;
  }
}

TEST(ImagePackedDib, ColorTableIsBlueGreenRedZero) {
  const IndexedImage image = Sample();
  const std::vector<uint8_t> dib = PackDib(image);
  for (int i = 0; i < 256; ++i) {
    const std::size_t at = 40 + 4 * static_cast<std::size_t>(i);
    const Rgb& c = image.Entry(i);
    ASSERT_EQ(dib[at], c.Blue) << i;
    ASSERT_EQ(dib[at + 1], c.Green) << i;
    ASSERT_EQ(dib[at + 2], c.Red) << i;
    ASSERT_EQ(dib[at + 3], 0) << i;
  }
}

TEST(ImagePackedDib, RowsBottomUpAndPadded) {
  const std::vector<uint8_t> dib = PackDib(Sample());
  const std::vector<uint8_t> rows(dib.begin() + 1064, dib.end());
  EXPECT_EQ(rows, (std::vector<uint8_t>{4, 5, 6, 0, 1, 2, 3, 0}));
}

TEST(ImagePackedDib, RowBytes) {
  const int widths[][2] = {{1, 4}, {3, 4}, {4, 4}, {5, 8}, {640, 640}, {65535, 65536}};
  for (const auto& w : widths) EXPECT_EQ(DibRowBytes(w[0]), std::size_t(w[1])) << w[0];
}

TEST(ImagePackedDib, FreshDefaultImageIsAllShadow) {
  ColorSettingsRecord settings{};
  SetDefaultColors(settings);
  const std::vector<uint8_t> dib = PackDib(*RecreateImage(5, 3, settings));
  const std::size_t entry255 = 40 + 4 * 255;
  EXPECT_EQ((std::vector<uint8_t>(dib.begin() + entry255, dib.begin() + entry255 + 4)),
            (std::vector<uint8_t>{25, 25, 25, 0}));
  for (int row = 0; row < 3; ++row) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(dib[1064 + 8 * row + x], x < 5 ? 255 : 0) << row << ',' << x;
    }
  }
}

TEST(ImagePackedDib, BmpFileHeader) {
  const IndexedImage image = Sample();
  const std::vector<uint8_t> file = BmpFile(image);
  const std::vector<uint8_t> dib = PackDib(image);
  ASSERT_EQ(file.size(), 14 + dib.size());
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(Read32(file, 2), file.size());
  EXPECT_EQ(Read32(file, 6), 0u);
  EXPECT_EQ(Read32(file, 10), 14u + 40u + 1024u);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 14, file.end()), dib);
}

}  // namespace
}  // namespace vexalon
