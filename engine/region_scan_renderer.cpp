// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/region_scan_renderer.h"

#include <cstdint>

namespace vexalon {

namespace {

int BlockSize(uint8_t value) {
  return value == 0 ? 1 : value;
}

// The blocks of the whole scan that the region touches, as block numbers.
struct BlockSpan {
  int64_t FirstColumn, Columns, FirstRow, Rows;
};

BlockSpan SpanOf(const PictureRegion& region, int blockWidth, int blockHeight) {
  const int64_t firstColumn = region.Left / blockWidth;
  const int64_t lastColumn = (int64_t(region.Left) + region.Width - 1) / blockWidth;
  const int64_t firstRow = region.Top / blockHeight;
  const int64_t lastRow = (int64_t(region.Top) + region.Height - 1) / blockHeight;
  return {firstColumn, lastColumn - firstColumn + 1, firstRow, lastRow - firstRow + 1};
}

}  // namespace

bool RunRegionScan(const RenderRun& run, const ParameterRecord& blocks,
                   const PictureRegion& region) {
  const int width = BlockSize(blocks.HorizontalResolution);
  const int height = BlockSize(blocks.VerticalResolution);
  const BlockSpan span = SpanOf(region, width, height);
  const int top = run.ImageHeight - 1;
  // Column by column from the left, each from the top down, as the whole scan goes.
  run.Samples.Expect(span.Columns * span.Rows, [=](int64_t k) {
    return PixelCoordinate{int32_t((span.FirstColumn + k / span.Rows) * width),
                           int32_t(top - (span.FirstRow + k % span.Rows) * height)};
  });
  for (int64_t column = span.FirstColumn; column < span.FirstColumn + span.Columns; ++column) {
    for (int64_t row = span.FirstRow; row < span.FirstRow + span.Rows; ++row) {
      const int x = int(column * width);
      const int y = int(row * height);
      const int sample = run.Samples.Evaluate(x, top - y);
      if (sample < 0) {  // the run ended while the sample was awaited
        run.Samples.Forget();
        return false;
      }
      run.Surface.FillBlock(x - region.Left, y - region.Top, x + width - region.Left,
                            y + height - region.Top, static_cast<uint8_t>(sample));
      if (!run.Poll()) {
        run.Samples.Forget();
        return false;
      }
    }
  }
  run.Samples.Forget();
  return true;
}

}  // namespace vexalon
