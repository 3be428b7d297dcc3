// SPDX-License-Identifier: GPL-3.0-or-later
// The PNG of an image read back with libpng gives its indices and colour table,
// also where the image data is compressed in bands side by side: band
// boundaries inside the picture, rows longer than a band, a single band.

#include "image/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/indexed_image.h"

namespace vexalon {
namespace {

struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::vector<Rgb> palette;
};

struct Reader {
  const std::string* bytes;
  std::size_t at;
};

void ReadFromString(png_structp png, png_bytep data, png_size_t length) {
  auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
  if (reader->at + length > reader->bytes->size()) png_error(png, "read past the end");
  std::memcpy(data, reader->bytes->data() + reader->at, length);
  reader->at += length;
}

// libpng checks every chunk's CRC and the zlib stream's checksum.
bool Decode(const std::string& bytes, Decoded& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Reader reader{&bytes, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, ReadFromString);
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8)
    png_error(png, "not an 8-bit palette image");
  out.width = int(png_get_image_width(png, info));
  out.height = int(png_get_image_height(png, info));
  png_colorp palette = nullptr;
  int entries = 0;
  png_get_PLTE(png, info, &palette, &entries);
  for (int n = 0; n < entries; ++n)
    out.palette.push_back({palette[n].red, palette[n].green, palette[n].blue});
  out.pixels.resize(std::size_t(out.width) * out.height);
  for (int row = 0; row < out.height; ++row)
    png_read_row(png, out.pixels.data() + std::size_t(row) * out.width, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

TEST(PngWriterTest, ReadsBackAsTheImageItsIndicesAndColourTable) {
  const struct {
    int width, height;
  } sizes[] = {{1, 1}, {1, 3000}, {640, 480}, {1920, 1080}, {65535, 3}, {333, 1001}};
  for (const auto& size : sizes) {
    IndexedImage image(size.width, size.height);
    uint32_t noise = 12345;
    for (int row = 0; row < size.height; ++row) {
      for (int x = 0; x < size.width; ++x) {
        noise = noise * 1103515245u + 12345u;
        // Runs of background with surface pixels of every index between them.
        const uint8_t index = (x / 7 + row / 5) % 3 == 0 ? uint8_t(noise >> 24) : 0;
        image.SetPixel(x, row, index);
      }
    }
    for (int n = 0; n < 256; ++n) image.SetEntry(n, {uint8_t(n), uint8_t(255 - n), uint8_t(n * 7)});
    Decoded decoded;
    ASSERT_TRUE(Decode(EncodePalettePng(image), decoded)) << size.width << "x" << size.height;
    ASSERT_EQ(decoded.width, size.width);
    ASSERT_EQ(decoded.height, size.height);
    ASSERT_EQ(decoded.palette.size(), 256u);
    for (int n = 0; n < 256; ++n) {
      EXPECT_EQ(decoded.palette[n].Red, image.Entry(n).Red);
      EXPECT_EQ(decoded.palette[n].Green, image.Entry(n).Green);
      EXPECT_EQ(decoded.palette[n].Blue, image.Entry(n).Blue);
    }
    for (int row = 0; row < size.height; ++row) {
      ASSERT_EQ(std::memcmp(decoded.pixels.data() + std::size_t(row) * size.width, image.Row(row),
                            std::size_t(size.width)),
                0)
          << size.width << "x" << size.height << " row " << row;
    }
  }
}

// The file does not depend on the number of threads, nor on how the rows arrive: a poster
// streamed in uneven pieces is the file of the whole picture.
TEST(PngWriterTest, StreamedRowsGiveTheSameFileOnAnyNumberOfThreads) {
  IndexedImage image(1000, 777);  // bands of 131 rows: the last one short
  for (int row = 0; row < image.Height(); ++row)
    for (int x = 0; x < image.Width(); ++x) image.SetPixel(x, row, uint8_t((x / 9) ^ (row / 4)));
  const std::string whole = EncodePalettePng(image, 1);
  Decoded decoded;
  ASSERT_TRUE(Decode(whole, decoded));
  for (int threads : {2, 3, 16}) EXPECT_EQ(EncodePalettePng(image, threads), whole) << threads;
  for (int piece : {1, 7, 131, 500}) {
    std::string streamed;
    PngStreamWriter writer(PaletteLayout(image), 3, [&](const char* data, std::size_t size) {
      streamed.append(data, size);
      return true;
    });
    for (int row = 0; row < image.Height(); row += piece) {
      ASSERT_TRUE(writer.AddRows(image.Row(row), std::min(piece, image.Height() - row)));
    }
    ASSERT_TRUE(writer.Finish());
    EXPECT_EQ(streamed, whole) << "in pieces of " << piece << " rows";
  }
}

// A sink that fails stops the writing; a picture short of rows is not finished.
TEST(PngWriterTest, AFailedSinkOrMissingRowsEndTheFile) {
  IndexedImage image(100, 2000);
  std::size_t taken = 0;
  PngStreamWriter failing(PaletteLayout(image), 1, [&](const char*, std::size_t size) {
    taken += size;
    return taken < 100;
  });
  EXPECT_FALSE(failing.AddRows(image.Row(0), 2000));
  EXPECT_FALSE(failing.Finish());
  PngStreamWriter shortOfRows(PaletteLayout(image), 1,
                              [](const char*, std::size_t) { return true; });
  EXPECT_TRUE(shortOfRows.AddRows(image.Row(0), 1999));
  EXPECT_FALSE(shortOfRows.Finish());
}

}  // namespace
}  // namespace vexalon
