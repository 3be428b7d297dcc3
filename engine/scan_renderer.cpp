// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan_renderer.h"

namespace vexalon {

namespace {
// A block size of 0 never comes from the menu or a parameter file; treating it
// as 1 keeps the scan from standing still.
int BlockSize(uint8_t value) { return value == 0 ? 1 : value; }

// The samples of a whole scan with the block sizes in force at its start.
void ExpectScan(const RenderRun& run, int blockWidth, int blockHeight) {
  const int64_t columns = (run.ImageWidth + blockWidth - 1) / blockWidth;
  const int64_t rows = (run.ImageHeight + blockHeight - 1) / blockHeight;
  const int top = run.ImageHeight - 1;
  run.Samples.Expect(columns * rows, [=](int64_t k) {
    return PixelCoordinate{int32_t(k / rows * blockWidth), int32_t(top - k % rows * blockHeight)};
  });
}

}  // namespace

bool RunPlainScan(const RenderRun& run, const ParameterRecord& blocks) {
  ExpectScan(run, BlockSize(blocks.HorizontalResolution), BlockSize(blocks.VerticalResolution));
  for (int scanX = 0; scanX < run.ImageWidth;) {
    for (int scanY = run.ImageHeight - 1; scanY >= 0;) {
      const int sample = run.Samples.Evaluate(scanX, scanY);
      if (sample < 0) {  // the run ended while the sample was awaited
        run.Samples.Forget();
        return false;
      }
      const uint8_t n = static_cast<uint8_t>(sample);
      const int row = run.ImageHeight - 1 - scanY;
      const int width = BlockSize(blocks.HorizontalResolution);
      const int height = BlockSize(blocks.VerticalResolution);
      if (width == 1 && height == 1) {
        run.Surface.SetPixel(scanX, row, n);
      } else {
        run.Surface.FillBlock(scanX, row, scanX + width, row + height, n);
      }
      if (!run.Poll()) {
        run.Samples.Forget();
        return false;
      }
      scanY -= BlockSize(blocks.VerticalResolution);
    }
    scanX += BlockSize(blocks.HorizontalResolution);
  }
  run.Samples.Forget();
  return true;
}

}  // namespace vexalon
