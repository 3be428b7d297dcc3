// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/lit_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "image/tile_png.h"
#include "lit/lit_exr.h"
#include "lit/lit_output.h"

namespace vexalon {

const char kExrTileAttribute[] = "Vexalon tile";

ExrFileOutput::ExrFileOutput(AtomicFileWriter& file, const ExrLayout& layout, int threads)
    : file_(file) {
  const bool seekable = file.Seekable();
  exr_ = std::make_unique<ExrStreamWriter>(
      layout, threads, [this, seekable](uint64_t offset, const char* data, std::size_t size) {
        if (seekable) {
          written_ = file_.WriteAt(offset, data, size);
          return bool(written_);
        }
        if (offset + size > kept_.size()) kept_.resize(std::size_t(offset + size));
        std::memcpy(&kept_[std::size_t(offset)], data, size);
        return true;
      });
}

ExrFileOutput::~ExrFileOutput() = default;

void ExrFileOutput::Take(const float* const* planes, int rows) {
  if (written_) exr_->AddRows(planes, rows);
}

IoResult ExrFileOutput::Finish() {
  const bool complete = exr_->Finish();
  if (!written_) return written_;
  if (!complete) return IoResult::Failure(EIO, "the OpenEXR file was left incomplete");
  if (!kept_.empty()) {
    written_ = file_.Write(kept_.data(), kept_.size());
    if (!written_) return written_;
  }
  return file_.Commit();
}

ExrLayout LitExrLayout(int width, int height, const TilePlacement* placement) {
  ExrLayout layout;
  layout.Width = width;
  layout.Height = height;
  layout.Channels = LitExrChannels();
  if (placement) {
    layout.Left = placement->Left;
    layout.Top = placement->Top;
    layout.PictureWidth = placement->PictureWidth;
    layout.PictureHeight = placement->PictureHeight;
    layout.Texts.emplace_back(kExrTileAttribute, TileText(*placement));
  }
  return layout;
}

bool ReadExrTileHeader(const std::string& path, ExrTileHeader& header, std::string& error) {
  const std::string notTile = "\"" + path + "\" is not a tile: ";
  ExrRowReader reader;
  ExrFileHeader file;
  if (!reader.Open(path, file, error)) return false;
  std::vector<std::string> expected = LitExrChannels(), found = file.Layout.Channels;
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  if (!file.ScanLines || !file.AllFloat || found != expected) {
    error = notTile + "it is no OpenEXR file of a lit picture's passes (32-bit float scan lines)";
    return false;
  }
  const std::string* text = nullptr;
  for (const auto& attribute : file.Layout.Texts) {
    if (attribute.first == kExrTileAttribute) text = &attribute.second;
  }
  TilePlacement p;
  if (!text || !ParseTileText(*text, p) || !p.Lit) {
    error = notTile + "it has no \"" + kExrTileAttribute + "\" attribute with a lit tile's place";
    return false;
  }
  const ExrLayout& l = file.Layout;
  if (!PlacementFits(p) || l.Left != p.Left || l.Top != p.Top || l.Width != p.Width ||
      l.Height != p.Height || l.PictureWidth != p.PictureWidth ||
      l.PictureHeight != p.PictureHeight) {
    error = notTile + "its place and its windows disagree";
    return false;
  }
  p.Depth = 32;  // float passes
  header.Placement = p;
  header.File = file;
  return true;
}

LitFileOutput::LitFileOutput(AtomicFileWriter& file, const OutputFormat& format,
                             const RenderSettings& settings, const TilePlacement* placement,
                             int threads)
    : depth_(settings.Depth), alpha_(settings.LitAlpha()) {
  const PictureRegion rendered = settings.Rendered();
  if (format.Kind == OutputKind::Picture) {
    rows_ = std::make_unique<SmoothFileOutput>(
        file, format.Picture, rendered.Width, rendered.Height, depth_,
        placement ? TilePlacementChunks(*placement) : "", threads, alpha_);
    return;
  }
  exr_ = std::make_unique<ExrFileOutput>(
      file, LitExrLayout(rendered.Width, rendered.Height, placement), threads);
}

LitFileOutput::~LitFileOutput() = default;

void LitFileOutput::Take(const LitPicture& band) {
  if (exr_) {
    const float* planes[LitPicture::kPasses];
    for (int pass = 0; pass < LitPicture::kPasses; ++pass) planes[pass] = band.Planes[pass].data();
    exr_->Take(planes, band.Region.Height);
    return;
  }
  const TrueColourImage image = LitToTrueColour(band, depth_, alpha_);
  SmoothPiece piece;
  piece.FirstRow = rowsDone_;
  piece.Rows = image.Height();
  piece.Pixels.resize(image.RowBytes() * std::size_t(image.Height()));
  for (int row = 0; row < image.Height(); ++row)
    std::copy_n(image.Row(row), image.RowBytes(),
                piece.Pixels.begin() + std::ptrdiff_t(image.RowBytes() * std::size_t(row)));
  rows_->Take(piece);
  rowsDone_ += piece.Rows;
}

IoResult LitFileOutput::Finish() {
  return rows_ ? rows_->Finish() : exr_->Finish();
}

}  // namespace vexalon
