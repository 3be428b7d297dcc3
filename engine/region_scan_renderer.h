// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/parameter_record.h"
#include "engine/scan_renderer.h"

namespace vexalon {

// A rectangle of the picture, columns and rows counted from its top-left corner.
struct PictureRegion {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// The plain scan of the whole run.ImageWidth x run.ImageHeight picture, drawing only the pixels
// inside `region` (which lies within the picture), onto a surface whose (0, 0) is the region's
// top-left pixel. Blocks lie where the whole scan puts them, so a block cut by the region's edge
// takes its sample from the block's top-left pixel even outside the region: every pixel gets
// the very index the whole scan gives it. The block sizes are read once, at the start. Returns
// false when the poll ended the run.
bool RunRegionScan(const RenderRun& run, const ParameterRecord& blocks,
                   const PictureRegion& region);

}  // namespace vexalon
