// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render_surface.h"
#include "image/indexed_image.h"

namespace vexalon {

// Columns Left to Left + Width - 1 and rows Top to Top + Height - 1 of a picture.
struct PictureArea {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// What a run drew since it last handed its pixels on: areas of its picture and their indices,
// each area's rows one after another, the areas one after another.
struct DrawnPixels {
  uint64_t Run = 0;
  std::vector<PictureArea> Areas;
  std::vector<uint8_t> Indices;
  int64_t Drawn = 0;     // pixels drawn since the run started (a pixel drawn twice counts twice)
  double Seconds = 0.0;  // since the run started
};

// The picture a calculation draws into on its own thread: an image of the run's own, which the
// edge trace reads back in the colours last given, and a note of the tiles drawn into since
// they were last handed on, so that only those travel to the window.
class RunPicture : public RenderSurface {
 public:
  // A picture of that size in these colours. The pixels stay as they were while the size
  // does (each run clears them); throws std::bad_alloc when a new one cannot be made.
  void Prepare(int width, int height, const ColorTable& table);
  void SetTable(const ColorTable& table) { image_->SetTable(table); }
  // Every pixel becomes 255; nothing counts as drawn.
  void Clear();

  int Width() const { return image_->Width(); }
  int Height() const { return image_->Height(); }
  const IndexedImage& Image() const { return *image_; }

  void SetPixel(int column, int row, uint8_t index) override;
  void FillBlock(int left, int top, int right, int bottom, uint8_t index) override;
  int ReadBack(int column, int row) const override { return image_->ReadBack(column, row); }
  int ReadBackOf(uint8_t index) const override { return image_->ReadBackOf(index); }

  // Whether anything was drawn since the last TakeDrawn.
  bool HasNews() const { return !dirty_.empty(); }
  // The tiles drawn into since the last call, rows of neighbouring tiles as one area, with
  // their indices and the count of pixels drawn; they then count as handed on.
  void TakeDrawn(DrawnPixels& into);
  int64_t Drawn() const { return drawn_; }

 private:
  // Marks the pixels [left, right) x [top, bottom), already inside the picture.
  void Touch(int left, int top, int right, int bottom);
  void Mark(int tileColumn, int tileRow);

  std::unique_ptr<IndexedImage> image_;
  int tileColumns_ = 0, tileRows_ = 0;
  std::vector<uint8_t> marked_;  // one flag per tile
  std::vector<int> dirty_;       // the marked tiles, row-major numbers
  int64_t drawn_ = 0;
};

}  // namespace vexalon
