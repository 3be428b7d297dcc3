#include "engine/scan_renderer.h"

namespace vexalon {

namespace {
// A block size of 0 never comes from the menu or a parameter file; treating it
// as 1 keeps the scan from standing still.
int BlockSize(uint8_t value) { return value == 0 ? 1 : value; }
}  // namespace

bool RunPlainScan(const RenderRun& run, const ParameterRecord& blocks) {
  for (int scanX = 0; scanX < run.ImageWidth;) {
    for (int scanY = run.ImageHeight - 1; scanY >= 0;) {
      const uint8_t n = static_cast<uint8_t>(EvaluatePixel(run.Context, scanX, scanY));
      const int row = run.ImageHeight - 1 - scanY;
      const int width = BlockSize(blocks.HorizontalResolution);
      const int height = BlockSize(blocks.VerticalResolution);
      if (width == 1 && height == 1) {
        run.Surface.SetPixel(scanX, row, n);
      } else {
        run.Surface.FillBlock(scanX, row, scanX + width, row + height, n);
      }
      if (!run.Poll()) return false;
      scanY -= BlockSize(blocks.VerticalResolution);
    }
    scanX += BlockSize(blocks.HorizontalResolution);
  }
  return true;
}

}  // namespace vexalon
