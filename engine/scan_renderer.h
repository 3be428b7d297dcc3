// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "engine/parameter_record.h"
#include "engine/pixel_evaluator.h"
#include "engine/render_surface.h"
#include "engine/sample_source.h"

namespace vexalon {

// What one renderer run works with. The poll runs between samples; when it
// returns false the run ends at once and draws nothing more.
struct RenderRun {
  SampleSource& Samples;
  RenderSurface& Surface;
  int ImageWidth;
  int ImageHeight;
  std::function<bool()> Poll;
};

// The plain scan: column by column from the left, each column from the top row
// down, one evaluated sample per block. The block sizes are read from `blocks`
// (the live FractalParameters) at every sample. Returns true when the scan
// finished, false when the poll ended it.
bool RunPlainScan(const RenderRun& run, const ParameterRecord& blocks);

}  // namespace vexalon
