// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vexalon {

namespace {

void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp) {}

// Rows a band of the image data compressed on its own: large enough that the
// band boundaries cost next to nothing.
constexpr std::size_t kBandBytes = std::size_t(128) << 10;

// One band of rows, compressed as a piece of the image's single zlib stream.
struct Band {
  int FirstRow = 0, Rows = 0;
  bool Last = false;
  std::vector<uint8_t> Deflated;
  uLong Adler = 1;
  std::size_t RawBytes = 0;
};

// Each row is its filter byte (none) and the indices. A rendered picture is
// long runs of one index: run-length matches on the unfiltered rows compress
// it nearly as well as the default search in a fraction of the time. Every
// band but the last ends on a byte boundary (a sync flush), so that the bands
// simply follow each other in the stream.
bool CompressBand(const IndexedImage& image, Band& band) {
  const std::size_t width = std::size_t(image.Width());
  std::vector<uint8_t> raw((width + 1) * std::size_t(band.Rows));
  for (int k = 0; k < band.Rows; ++k) {
    uint8_t* row = raw.data() + (width + 1) * std::size_t(k);
    row[0] = 0;
    std::copy_n(image.Row(band.FirstRow + k), width, row + 1);
  }
  band.RawBytes = raw.size();
  band.Adler = adler32(1, raw.data(), uInt(raw.size()));
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return false;
  // Compressed into a scratch buffer of the worst case, kept at its real size.
  std::vector<uint8_t> scratch(deflateBound(&z, uLong(raw.size())) + 16);
  z.next_in = raw.data();
  z.avail_in = uInt(raw.size());
  z.next_out = scratch.data();
  z.avail_out = uInt(scratch.size());
  const int status = deflate(&z, band.Last ? Z_FINISH : Z_SYNC_FLUSH);
  const bool done = band.Last ? status == Z_STREAM_END : status == Z_OK && z.avail_in == 0;
  band.Deflated.assign(scratch.begin(), scratch.end() - std::ptrdiff_t(z.avail_out));
  deflateEnd(&z);
  return done;
}

// The bands of the image, compressed side by side on every core.
std::vector<Band> CompressBands(const IndexedImage& image) {
  const std::size_t rowBytes = std::size_t(image.Width()) + 1;
  const int rowsPerBand = int(std::max<std::size_t>(1, kBandBytes / rowBytes));
  std::vector<Band> bands;
  for (int row = 0; row < image.Height(); row += rowsPerBand) {
    Band band;
    band.FirstRow = row;
    band.Rows = std::min(rowsPerBand, image.Height() - row);
    bands.push_back(std::move(band));
  }
  if (bands.empty()) return bands;
  bands.back().Last = true;
  const int threads =
      int(std::min<std::size_t>(bands.size(), std::max(1u, std::thread::hardware_concurrency())));
  std::vector<char> compressed(bands.size(), 0);
  auto work = [&](int first) {
    for (std::size_t b = std::size_t(first); b < bands.size(); b += std::size_t(threads)) {
      compressed[b] = CompressBand(image, bands[b]);
    }
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < threads; ++t) helpers.emplace_back(work, t);
  work(0);
  for (std::thread& helper : helpers) helper.join();
  if (std::find(compressed.begin(), compressed.end(), 0) != compressed.end()) {
    throw std::runtime_error("the PNG encoder failed");
  }
  return bands;
}

// The zlib stream of the bands as IDAT chunks: its header, the bands in order,
// and the checksum of the whole, combined from the bands' own.
void WriteImageData(png_structp png, std::vector<Band>& bands) {
  static const png_byte kIdat[5] = {'I', 'D', 'A', 'T', 0};
  uLong adler = 1;
  for (const Band& band : bands) adler = adler32_combine(adler, band.Adler, z_off_t(band.RawBytes));
  std::vector<uint8_t>& first = bands.front().Deflated;
  first.insert(first.begin(), {0x78, 0x01});  // deflate, 32 KiB window, fastest
  std::vector<uint8_t>& last = bands.back().Deflated;
  for (int shift = 24; shift >= 0; shift -= 8) last.push_back(uint8_t(adler >> shift));
  for (const Band& band : bands)
    png_write_chunk(png, kIdat, band.Deflated.data(), band.Deflated.size());
}

}  // namespace

std::string EncodePalettePng(const IndexedImage& image) {
  std::vector<Band> bands = CompressBands(image);  // before the encoder: it reports by longjmp
  std::string out;
  // The file is the bands and a few chunks: no growing in steps.
  std::size_t bytes = 2048;
  for (const Band& band : bands) bytes += band.Deflated.size() + 12;
  out.reserve(bytes);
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
  png_write_info(png, info);
  WriteImageData(png, bands);
  static const png_byte kIend[5] = {'I', 'E', 'N', 'D', 0};
  png_write_chunk(png, kIend, nullptr, 0);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace vexalon
