// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "engine/scan_renderer.h"

namespace vexalon {

// The edge-trace run over the whole image: evaluates the border of a rectangle,
// fills an all-background interior at once (from depth minSubdivision on),
// splits mixed rectangles into four and evaluates the others pixel by pixel.
// `calculating` is the live running flag: no quarter is entered once it is clear. Returns
// false when the poll, or a sample given up, ended the run.
bool RunEdgeTrace(const RenderRun& run, int minSubdivision, const uint16_t& calculating);

}  // namespace vexalon
