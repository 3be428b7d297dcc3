// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/smooth_file.h"

#include <algorithm>
#include <stdexcept>

#include "image/true_colour_bmp.h"
#include "image/true_colour_png.h"

namespace vexalon {

SmoothFileOutput::SmoothFileOutput(AtomicFileWriter& file, PictureFormat format, int width,
                                   int height, int depth, const std::string& chunksAfterHeader,
                                   int threads, bool alpha)
    : file_(file), width_(width), height_(height) {
  if (format == PictureFormat::Png) {
    PngLayout layout = TrueColourLayout(width, height, depth, alpha);
    layout.ChunksAfterHeader = chunksAfterHeader;
    png_ = std::make_unique<PngStreamWriter>(layout, threads,
                                             [this](const char* data, std::size_t size) {
                                               written_ = file_.Write(data, size);
                                               return bool(written_);
                                             });
    return;
  }
  if (alpha) throw std::invalid_argument("a BMP file holds no alpha");
  if (file_.Seekable()) written_ = Write(Bmp24Head(width, height));
}

IoResult SmoothFileOutput::Write(const std::vector<uint8_t>& bytes) {
  return file_.Write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void SmoothFileOutput::Take(const SmoothPiece& piece) {
  if (!written_) return;
  if (png_) {
    png_->AddRows(piece.Pixels.data(), piece.Rows);
    return;
  }
  // The piece's last row comes first in the file.
  const std::size_t stride = Bmp24RowBytes(width_);
  std::vector<uint8_t> rows(stride * std::size_t(piece.Rows));
  for (int k = 0; k < piece.Rows; ++k) {
    Bmp24Row(piece.Pixels.data() + std::size_t(width_) * 3u * std::size_t(k), width_,
             rows.data() + stride * std::size_t(piece.Rows - 1 - k));
  }
  if (!file_.Seekable()) {
    kept_.push_back(std::move(rows));
    return;
  }
  const std::size_t at = Bmp24RowOffset(width_, height_, piece.FirstRow + piece.Rows - 1);
  written_ = file_.WriteAt(at, reinterpret_cast<const char*>(rows.data()), rows.size());
}

IoResult SmoothFileOutput::Finish() {
  if (written_ && png_) png_->Finish();
  if (written_ && !png_ && !file_.Seekable()) {
    written_ = Write(Bmp24Head(width_, height_));
    for (auto rows = kept_.rbegin(); written_ && rows != kept_.rend(); ++rows) {
      written_ = Write(*rows);
    }
  }
  return written_ ? file_.Commit() : written_;
}

}  // namespace vexalon
