// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/parameter_record.h"

namespace vexalon {

// The light point moved by hand. It lies in the unturned view box's space (x to the right,
// y up, z away from the viewer), as both renderers light with it.

// A drag over a picture of width x height pixels by dx columns to the right and dy rows down
// moves the light across the view as far as the drag spans of the box's face: LightX by
// (MaxX - MinX) * dx / width, LightY by -(MaxY - MinY) * dy / height, each sum in double and
// stored once as a single. LightZ and everything else stay.
ParameterRecord MoveLightByDrag(const ParameterRecord& record, int width, int height, double dx,
                                double dy);

// LightZ moved by `fraction` of the box's depth (MaxZ - MinZ), away from the viewer when
// positive; the double sum stored once as a single.
ParameterRecord MoveLightInDepth(const ParameterRecord& record, double fraction);

// A wheel notch moves the light this share of the box's depth, or the fine share with Shift.
inline constexpr double kLightDepthNotch = 0.1;
inline constexpr double kLightDepthFineNotch = 0.01;

}  // namespace vexalon
