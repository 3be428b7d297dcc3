// SPDX-License-Identifier: GPL-3.0-or-later
// True-colour picture files read back by libpng (which checks every CRC and the zlib checksum)
// and, for BMP, by the layout of the format: 8- and 16-bit PNGs of one band and of many, rows
// longer than a band, any thread count, and 24-bit BMPs whose rows need padding or none.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/true_colour_bmp.h"
#include "image/true_colour_image.h"
#include "image/true_colour_png.h"

namespace vexalon {
namespace {

// A picture whose every component tells its place: no two neighbours alike.
TrueColourImage PatternPicture(int width, int height, int depth) {
  TrueColourImage picture(width, height, depth);
  std::vector<uint16_t> rgb(std::size_t(3 * width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int k = 0; k < 3; ++k) {
        rgb[std::size_t(3 * x + k)] = uint16_t((x * 7919 + y * 104729 + k * 31337) % 65536);
      }
    }
    if (depth == 16) {
      StoreComponents16(rgb.data(), width, picture.Row(y));
    } else {
      for (std::size_t k = 0; k < rgb.size(); ++k) picture.Row(y)[k] = uint8_t(rgb[k] >> 5);
    }
  }
  return picture;
}

struct Reader {
  const std::string* Bytes;
  std::size_t At;
};

void ReadFromString(png_structp png, png_bytep data, png_size_t length) {
  auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
  if (reader->At + length > reader->Bytes->size()) png_error(png, "read past the end");
  std::memcpy(data, reader->Bytes->data() + reader->At, length);
  reader->At += length;
}

// The decoded rows, 16-bit components most significant byte first; empty when libpng fails.
struct Decoded {
  int Width = 0, Height = 0, Depth = 0, ColourType = -1;
  std::vector<uint8_t> Bytes;
};

Decoded DecodePng(const std::string& file) {
  Decoded out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Reader reader{&file, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return Decoded{};
  }
  png_set_read_fn(png, &reader, ReadFromString);
  png_read_info(png, info);
  out.Width = int(png_get_image_width(png, info));
  out.Height = int(png_get_image_height(png, info));
  out.Depth = png_get_bit_depth(png, info);
  out.ColourType = png_get_color_type(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  out.Bytes.resize(rowBytes * std::size_t(out.Height));
  for (int y = 0; y < out.Height; ++y) png_read_row(png, out.Bytes.data() + rowBytes * y, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

TEST(TrueColourFileTest, PngsReadBackAsTheirPixels) {
  const struct {
    int Width, Height, Depth;
  } cases[] = {
      {1, 1, 8},      {1, 1, 16},         {5, 3, 8}, {7, 4, 16}, {640, 480, 8},  // many bands
      {333, 900, 16}, {90000 / 3, 2, 16},  // a row longer than a band
  };
  for (const auto& c : cases) {
    const TrueColourImage picture = PatternPicture(c.Width, c.Height, c.Depth);
    const Decoded decoded = DecodePng(EncodeTrueColourPng(picture));
    ASSERT_EQ(decoded.Width, c.Width) << c.Width << "x" << c.Height << " at " << c.Depth;
    EXPECT_EQ(decoded.Height, c.Height);
    EXPECT_EQ(decoded.Depth, c.Depth);
    EXPECT_EQ(decoded.ColourType, PNG_COLOR_TYPE_RGB);
    std::vector<uint8_t> expected;
    for (int y = 0; y < c.Height; ++y)
      expected.insert(expected.end(), picture.Row(y), picture.Row(y) + picture.RowBytes());
    EXPECT_EQ(decoded.Bytes, expected) << c.Width << "x" << c.Height << " at " << c.Depth;
  }
}

// The thread count never changes a byte.
TEST(TrueColourFileTest, EveryThreadCountWritesTheSameFile) {
  const TrueColourImage picture = PatternPicture(500, 700, 16);
  const std::string one = EncodeTrueColourPng(picture, 1);
  for (const int threads : {2, 3, 7}) EXPECT_EQ(EncodeTrueColourPng(picture, threads), one);
}

uint32_t Read32(const std::vector<uint8_t>& file, std::size_t at) {
  return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
         uint32_t(file[at + 3]) << 24;
}

TEST(TrueColourFileTest, BmpsHoldBottomUpPaddedBlueGreenRedRows) {
  for (const int width : {1, 2, 3, 4, 5, 37}) {
    const int height = 3;
    const TrueColourImage picture = PatternPicture(width, height, 8);
    const std::vector<uint8_t> file = Bmp24File(picture);
    const std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
    ASSERT_EQ(file.size(), 54 + stride * height) << width;
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(Read32(file, 2), file.size());
    EXPECT_EQ(Read32(file, 10), 54u);
    EXPECT_EQ(Read32(file, 14), 40u);
    EXPECT_EQ(Read32(file, 18), uint32_t(width));
    EXPECT_EQ(Read32(file, 22), uint32_t(height));
    EXPECT_EQ(file[28] | file[29] << 8, 24);
    EXPECT_EQ(Read32(file, 30), 0u);
    for (int y = 0; y < height; ++y) {
      const uint8_t* stored = file.data() + 54 + stride * std::size_t(height - 1 - y);
      for (int x = 0; x < width; ++x) {
        const Rgb16 pixel = picture.PixelAt(x, y);
        EXPECT_EQ(stored[3 * x], pixel.Blue);
        EXPECT_EQ(stored[3 * x + 1], pixel.Green);
        EXPECT_EQ(stored[3 * x + 2], pixel.Red);
      }
      for (std::size_t k = std::size_t(width) * 3; k < stride; ++k) EXPECT_EQ(stored[k], 0);
    }
  }
  EXPECT_THROW(Bmp24File(TrueColourImage(2, 2, 16)), std::invalid_argument);
}

TEST(TrueColourFileTest, PicturesOfImpossibleShapeAreRefused) {
  EXPECT_THROW(TrueColourImage(0, 1, 8), std::invalid_argument);
  EXPECT_THROW(TrueColourImage(1, 65536, 8), std::invalid_argument);
  EXPECT_THROW(TrueColourImage(1, 1, 12), std::invalid_argument);
  const TrueColourImage picture(2, 2, 16);
  EXPECT_THROW(picture.Row(2), std::out_of_range);
  EXPECT_THROW(picture.PixelAt(2, 0), std::out_of_range);
}

}  // namespace
}  // namespace vexalon
