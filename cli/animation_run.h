// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "cli/render_options.h"

namespace vexalon {

// Where an animation run spent its time: all of it, and the renders alone (for the benchmark).
struct AnimationTimes {
  double Seconds = 0;
  double RenderSeconds = 0;
  int64_t FramesRendered = 0;
};

// Renders the frames of an animation (all, or the frame range) and writes their pictures and
// parameter files by the patterns. Returns the exit status.
int RunAnimation(const RenderOptions& options, AnimationTimes* times = nullptr);

}  // namespace vexalon
