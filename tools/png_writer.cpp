#include "tools/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <stdexcept>

namespace vexalon {

namespace {

void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp) {}

}  // namespace

std::string EncodePalettePng(const IndexedImage& image) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) throw std::runtime_error("cannot start the PNG encoder");
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("the PNG encoder failed");
  }
  png_set_write_fn(png, &out, AppendToString, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()),
               static_cast<png_uint_32>(image.Height()), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];  // trivially destructible: the encoder reports errors by longjmp
  for (int n = 0; n < 256; ++n) {
    const Rgb& entry = image.Entry(n);
    palette[n] = {entry.Red, entry.Green, entry.Blue};
  }
  png_set_PLTE(png, info, palette, 256);
  // A rendered picture is long runs of one index: run-length matches on the
  // unfiltered rows compress it nearly as well as the default search, in a
  // third of the time.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_strategy(png, Z_RLE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (int row = 0; row < image.Height(); ++row) {
    png_write_row(png, const_cast<png_bytep>(image.Row(row)));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace vexalon
