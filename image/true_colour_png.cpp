// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/true_colour_png.h"

#include <zlib.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>

namespace vexalon {

namespace {

// Raw bytes of a band: large enough that the band boundaries cost next to nothing.
constexpr std::size_t kBandBytes = std::size_t(256) << 10;

void AppendUint32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char((value >> shift) & 0xFF);
}

// Each row filtered with Sub (the difference to the pixel on the left), which makes the smooth
// shading compressible.
void FilterRow(const uint8_t* row, std::size_t rowBytes, std::size_t pixelBytes, uint8_t* out) {
  out[0] = 1;
  for (std::size_t k = 0; k < rowBytes; ++k) {
    out[1 + k] = uint8_t(row[k] - (k >= pixelBytes ? row[k - pixelBytes] : 0));
  }
}

}  // namespace

int TrueColourBandRows(int width, int depth) {
  const std::size_t rowBytes = TrueColourImage::TrueColourRowBytes(width, depth) + 1;
  return int(std::max<std::size_t>(1, kBandBytes / rowBytes));
}

PngBand CompressTrueColourRows(const uint8_t* rows, int count, int width, int depth, bool last) {
  const std::size_t rowBytes = TrueColourImage::TrueColourRowBytes(width, depth);
  const std::size_t pixelBytes = 3u * std::size_t(depth / 8);
  std::vector<uint8_t> raw((rowBytes + 1) * std::size_t(count));
  for (int k = 0; k < count; ++k) {
    FilterRow(rows + rowBytes * std::size_t(k), rowBytes, pixelBytes,
              raw.data() + (rowBytes + 1) * std::size_t(k));
  }
  PngBand band;
  band.Last = last;
  band.RawBytes = raw.size();
  band.Adler = uint32_t(adler32(1, raw.data(), uInt(raw.size())));
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("the PNG encoder failed");
  std::vector<uint8_t> scratch(deflateBound(&z, uLong(raw.size())) + 16);
  z.next_in = raw.data();
  z.avail_in = uInt(raw.size());
  z.next_out = scratch.data();
  z.avail_out = uInt(scratch.size());
  // Every band but the last ends on a byte boundary, so that the bands simply follow each other.
  const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  const bool done = last ? status == Z_STREAM_END : status == Z_OK && z.avail_in == 0;
  band.Deflated.assign(scratch.begin(), scratch.end() - std::ptrdiff_t(z.avail_out));
  deflateEnd(&z);
  if (!done) throw std::runtime_error("the PNG encoder failed");
  return band;
}

std::string PngChunk(const char type[5], const std::string& data) {
  std::string chunk;
  AppendUint32(chunk, uint32_t(data.size()));
  const std::string typed = std::string(type, 4) + data;
  chunk += typed;
  AppendUint32(
      chunk, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
  return chunk;
}

TrueColourPngStream::TrueColourPngStream(int width, int height, int depth)
    : width_(width), height_(height), depth_(depth) {}

std::string TrueColourPngStream::Head() const {
  std::string header;
  AppendUint32(header, uint32_t(width_));
  AppendUint32(header, uint32_t(height_));
  header += char(depth_);
  header += char(2);               // red, green, blue
  header += std::string(3, '\0');  // deflate, adaptive filters, no interlace
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header);
}

std::string TrueColourPngStream::BandChunk(const PngBand& band) {
  std::string data;
  if (first_) data += "\x78\x01";  // deflate, 32 KiB window, fastest
  first_ = false;
  data.append(reinterpret_cast<const char*>(band.Deflated.data()), band.Deflated.size());
  adler_ = adler32_combine(adler_, band.Adler, z_off_t(band.RawBytes));
  if (band.Last) AppendUint32(data, uint32_t(adler_));
  return PngChunk("IDAT", data);
}

std::string TrueColourPngStream::Tail() {
  return PngChunk("IEND", "");
}

std::string EncodeTrueColourPng(const TrueColourImage& image) {
  const int rowsPerBand = TrueColourBandRows(image.Width(), image.Depth());
  const int bandCount = (image.Height() + rowsPerBand - 1) / rowsPerBand;
  std::vector<PngBand> bands(static_cast<std::size_t>(bandCount));
  const int threads = int(
      std::min<unsigned>(unsigned(bandCount), std::max(1u, std::thread::hardware_concurrency())));
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(threads));
  auto work = [&](int first) {
    try {
      for (int b = first; b < bandCount; b += threads) {
        const int top = b * rowsPerBand;
        const int count = std::min(rowsPerBand, image.Height() - top);
        bands[std::size_t(b)] = CompressTrueColourRows(image.Row(top), count, image.Width(),
                                                       image.Depth(), b == bandCount - 1);
      }
    } catch (...) {
      failures[std::size_t(first)] = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < threads; ++t) helpers.emplace_back(work, t);
  work(0);
  for (std::thread& helper : helpers) helper.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  TrueColourPngStream stream(image.Width(), image.Height(), image.Depth());
  std::string out = stream.Head();
  for (const PngBand& band : bands) out += stream.BandChunk(band);
  out += TrueColourPngStream::Tail();
  return out;
}

}  // namespace vexalon
