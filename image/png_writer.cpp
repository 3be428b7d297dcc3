// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "common/usable_cpus.h"

namespace vexalon {

namespace {

// Bytes of one band of the image data, compressed on its own: large enough that the band
// boundaries cost next to nothing.
constexpr std::size_t kBandBytes = std::size_t(128) << 10;

const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

void PutUint32(uint8_t* out, uint32_t value) {
  for (int n = 0; n < 4; ++n) out[n] = uint8_t(value >> (24 - 8 * n));
}

// One band of rows, compressed as a piece of the image's single zlib stream.
struct Band {
  const uint8_t* Raw = nullptr;
  std::size_t RawBytes = 0;
  int Rows = 0;
  bool Last = false;
  bool Compressed = false;
  int Strategy = Z_RLE;
  std::vector<uint8_t> Deflated;
  uLong Adler = 1;
};

// A rendered picture is long runs of one index: run-length matches on the unfiltered rows
// compress it nearly as well as the default search in a fraction of the time. Every band but
// the last ends on a byte boundary (a sync flush), so that the bands simply follow each other.
bool CompressBand(Band& band) {
  band.Adler = adler32(1, band.Raw, uInt(band.RawBytes));
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, band.Strategy) != Z_OK) return false;
  // Compressed into a buffer of the worst case, kept at its real size.
  band.Deflated.resize(deflateBound(&z, uLong(band.RawBytes)) + 16);
  z.next_in = const_cast<Bytef*>(band.Raw);
  z.avail_in = uInt(band.RawBytes);
  z.next_out = band.Deflated.data();
  z.avail_out = uInt(band.Deflated.size());
  const int status = deflate(&z, band.Last ? Z_FINISH : Z_SYNC_FLUSH);
  const bool done = band.Last ? status == Z_STREAM_END : status == Z_OK && z.avail_in == 0;
  band.Deflated.resize(band.Deflated.size() - z.avail_out);
  deflateEnd(&z);
  return done;
}

// The bands compressed side by side. A thread the system will not start leaves its share to
// the others.
void CompressSideBySide(std::vector<Band>& bands, int threads) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t b = next++; b < bands.size(); b = next++)
      bands[b].Compressed = CompressBand(bands[b]);
  };
  std::vector<std::thread> helpers;
  const std::size_t wanted = std::min<std::size_t>(bands.size(), std::size_t(std::max(1, threads)));
  for (std::size_t t = 1; t < wanted; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

// A true-colour row with the Sub filter: each byte less the same byte of the pixel on its left,
// which makes smooth shading small numbers.
void FilterSub(const uint8_t* row, std::size_t bytes, std::size_t pixelBytes, uint8_t* out) {
  out[0] = 1;
  for (std::size_t k = 0; k < bytes; ++k) {
    out[1 + k] = uint8_t(row[k] - (k >= pixelBytes ? row[k - pixelBytes] : 0));
  }
}

}  // namespace

std::size_t PngLayout::RowBytes() const {
  const std::size_t samples = ColorType == 6 ? 4 : ColorType == 2 ? 3 : 1;
  return std::size_t(Width) * samples * std::size_t(BitDepth / 8);
}

PngLayout PaletteLayout(const IndexedImage& image) {
  PngLayout layout;
  layout.Width = image.Width();
  layout.Height = image.Height();
  layout.Palette = image.Table();
  return layout;
}

PngStreamWriter::PngStreamWriter(PngLayout layout, int threads, Sink sink)
    : layout_(std::move(layout)),
      threads_(threads > 0 ? threads : UsableCpuCount()),
      sink_(std::move(sink)),
      rowBytes_(layout_.RowBytes() + 1),
      rowsPerBand_(int(std::max<std::size_t>(1, kBandBytes / rowBytes_))),
      batchRows_(int(std::min<int64_t>(int64_t(rowsPerBand_) * threads_, layout_.Height))) {
  batchRows_ = std::max(1, batchRows_);
}

bool PngStreamWriter::WriteChunk(const char type[5], const uint8_t* data, std::size_t size) {
  uint8_t head[8];
  PutUint32(head, uint32_t(size));
  std::copy_n(type, 4, head + 4);
  uLong crc = crc32(0, head + 4, 4);
  if (size > 0) crc = crc32(crc, data, uInt(size));
  uint8_t tail[4];
  PutUint32(tail, uint32_t(crc));
  failed_ = failed_ || !sink_(reinterpret_cast<const char*>(head), 8) ||
            (size > 0 && !sink_(reinterpret_cast<const char*>(data), size)) ||
            !sink_(reinterpret_cast<const char*>(tail), 4);
  return !failed_;
}

bool PngStreamWriter::Start() {
  started_ = true;
  uint8_t header[13];
  PutUint32(header, uint32_t(layout_.Width));
  PutUint32(header + 4, uint32_t(layout_.Height));
  header[8] = uint8_t(layout_.BitDepth);
  header[9] = uint8_t(layout_.ColorType);
  header[10] = header[11] = header[12] = 0;  // deflate, adaptive filters, no interlace
  failed_ = !sink_(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
  if (!WriteChunk("IHDR", header, sizeof header)) return false;
  const std::string& extra = layout_.ChunksAfterHeader;
  if (!extra.empty() && !sink_(extra.data(), extra.size())) failed_ = true;
  if (failed_ || layout_.ColorType != 3) return !failed_;
  uint8_t palette[256 * 3];
  for (int n = 0; n < 256; ++n) {
    palette[3 * n] = layout_.Palette[n].Red;
    palette[3 * n + 1] = layout_.Palette[n].Green;
    palette[3 * n + 2] = layout_.Palette[n].Blue;
  }
  return WriteChunk("PLTE", palette, sizeof palette);
}

bool PngStreamWriter::AddRows(const uint8_t* rows, int count) {
  if (!started_ && !Start()) return false;
  const std::size_t bytes = rowBytes_ - 1;
  for (int k = 0; k < count && !failed_; ++k) {
    if (rowsDone_ + rowsPending_ >= layout_.Height) return false;  // more rows than the picture
    pending_.resize(rowBytes_ * std::size_t(rowsPending_ + 1));
    uint8_t* row = pending_.data() + rowBytes_ * std::size_t(rowsPending_);
    const uint8_t* source = rows + bytes * std::size_t(k);
    if (layout_.ColorType != 3) {
      FilterSub(source, bytes, layout_.RowBytes() / std::size_t(layout_.Width), row);
    } else {
      row[0] = 0;  // filter: none
      std::copy_n(source, bytes, row + 1);
    }
    ++rowsPending_;
    if (rowsPending_ == batchRows_ || rowsDone_ + rowsPending_ == layout_.Height) FlushBatch();
  }
  return !failed_;
}

// The pending rows as bands, compressed side by side, then written in order as image data:
// the zlib header before the first band, the checksum of the whole after the last.
bool PngStreamWriter::FlushBatch() {
  std::vector<Band> bands;
  for (int first = 0; first < rowsPending_; first += rowsPerBand_) {
    Band band;
    band.Rows = std::min(rowsPerBand_, rowsPending_ - first);
    band.Raw = pending_.data() + rowBytes_ * std::size_t(first);
    band.RawBytes = rowBytes_ * std::size_t(band.Rows);
    band.Last = rowsDone_ + first + band.Rows == layout_.Height;
    // Shaded true colour has few runs: the differences to the left compress best by search.
    band.Strategy = layout_.ColorType != 3 ? Z_DEFAULT_STRATEGY : Z_RLE;
    bands.push_back(std::move(band));
  }
  CompressSideBySide(bands, threads_);
  for (const Band& band : bands) {
    if (!band.Compressed) throw std::runtime_error("the PNG encoder failed");
  }
  for (Band& band : bands) {
    adler_ = adler32_combine(adler_, band.Adler, z_off_t(band.RawBytes));
    if (rowsDone_ == 0) band.Deflated.insert(band.Deflated.begin(), {0x78, 0x01});  // fastest
    if (band.Last) {
      for (int shift = 24; shift >= 0; shift -= 8)
        band.Deflated.push_back(uint8_t(adler_ >> shift));
    }
    if (!WriteChunk("IDAT", band.Deflated.data(), band.Deflated.size())) return false;
    rowsDone_ += band.Rows;
  }
  rowsPending_ = 0;
  return true;
}

bool PngStreamWriter::Finish() {
  if (!started_ && !Start()) return false;
  if (failed_ || rowsDone_ != layout_.Height) return false;
  return WriteChunk("IEND", nullptr, 0);
}

std::string EncodePng(const PngLayout& layout, int threads,
                      const std::function<const uint8_t*(int row)>& rows) {
  std::string out;
  PngStreamWriter writer(layout, threads, [&out](const char* data, std::size_t size) {
    out.append(data, size);
    return true;
  });
  const int batch = writer.BatchRows();
  for (int row = 0; row < layout.Height; row += batch) {
    writer.AddRows(rows(row), std::min(batch, layout.Height - row));
  }
  writer.Finish();
  return out;
}

std::string EncodePalettePng(const IndexedImage& image, int threads) {
  return EncodePng(PaletteLayout(image), threads, [&image](int row) { return image.Row(row); });
}

}  // namespace vexalon
