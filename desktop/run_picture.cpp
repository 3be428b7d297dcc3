// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/run_picture.h"

#include <algorithm>

namespace vexalon {

namespace {

// Small enough that a column of the plain scan or a border of the edge trace sends little
// more than itself, large enough that a fill of the whole picture is a few thousand tiles.
constexpr int kTileShift = 5;
constexpr int kTile = 1 << kTileShift;

}  // namespace

void RunPicture::Prepare(int width, int height, const ColorTable& table) {
  if (!image_ || image_->Width() != width || image_->Height() != height) {
    image_.reset();
    marked_.clear();
    dirty_.clear();
    image_ = std::make_unique<IndexedImage>(width, height);
    tileColumns_ = (width + kTile - 1) / kTile;
    tileRows_ = (height + kTile - 1) / kTile;
    marked_.assign(std::size_t(tileColumns_) * std::size_t(tileRows_), 0);
  }
  image_->SetTable(table);
}

void RunPicture::Clear() {
  image_->Clear();
  for (int tile : dirty_) marked_[std::size_t(tile)] = 0;
  dirty_.clear();
  drawn_ = 0;
}

void RunPicture::SetPixel(int column, int row, uint8_t index) {
  if (column < 0 || row < 0 || column >= Width() || row >= Height()) return;
  image_->SetPixel(column, row, index);
  ++drawn_;
  Mark(column >> kTileShift, row >> kTileShift);
}

void RunPicture::FillBlock(int left, int top, int right, int bottom, uint8_t index) {
  image_->FillBlock(left, top, right, bottom, index);
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, Width());
  bottom = std::min(bottom, Height());
  if (right > left && bottom > top) Touch(left, top, right, bottom);
}

void RunPicture::Touch(int left, int top, int right, int bottom) {
  drawn_ += int64_t(right - left) * (bottom - top);
  for (int tileRow = top >> kTileShift; tileRow <= (bottom - 1) >> kTileShift; ++tileRow) {
    for (int tileColumn = left >> kTileShift; tileColumn <= (right - 1) >> kTileShift;
         ++tileColumn) {
      Mark(tileColumn, tileRow);
    }
  }
}

void RunPicture::Mark(int tileColumn, int tileRow) {
  const int tile = tileRow * tileColumns_ + tileColumn;
  uint8_t& marked = marked_[std::size_t(tile)];
  if (marked) return;
  marked = 1;
  dirty_.push_back(tile);
}

void RunPicture::TakeDrawn(DrawnPixels& into) {
  into.Areas.clear();
  into.Indices.clear();
  into.Drawn = drawn_;
  std::sort(dirty_.begin(), dirty_.end());
  for (std::size_t n = 0; n < dirty_.size();) {
    // A row of neighbouring tiles: one area.
    const int first = dirty_[n];
    std::size_t end = n + 1;
    while (end < dirty_.size() && dirty_[end] == dirty_[end - 1] + 1 &&
           dirty_[end] % tileColumns_ != 0) {
      ++end;
    }
    PictureArea area;
    area.Left = (first % tileColumns_) * kTile;
    area.Top = (first / tileColumns_) * kTile;
    area.Width = std::min(int(end - n) * kTile, Width() - area.Left);
    area.Height = std::min(kTile, Height() - area.Top);
    for (int row = area.Top; row < area.Top + area.Height; ++row) {
      const uint8_t* from = image_->Row(row) + area.Left;
      into.Indices.insert(into.Indices.end(), from, from + area.Width);
    }
    into.Areas.push_back(area);
    for (std::size_t k = n; k < end; ++k) marked_[std::size_t(dirty_[k])] = 0;
    n = end;
  }
  dirty_.clear();
}

}  // namespace vexalon
