#pragma once

#include "tools/render_options.h"

namespace vexalon {

// Renders the frames of an animation (all, or the frame range) and writes their pictures and
// parameter files by the patterns. Returns the exit status.
int RunAnimation(const RenderOptions& options);

}  // namespace vexalon
