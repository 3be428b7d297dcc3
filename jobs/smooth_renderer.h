// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "jobs/kind_renderer.h"

namespace vexalon {

// False with a message when N lies outside 1 to 8 or the N-times picture is over 65535 pixels
// on a side.
bool CheckSmoothSize(int width, int height, int samples, std::string& error);

// The smooth picture: N x N samples of the N-times indexed picture (the same record, block
// sizes and renderer) averaged into each output pixel (image/smooth_colour.h), handed to the
// sink in pieces. The samples are made in bands of output rows, never all at once (the edge
// trace's too: engine/banded_edge_trace.h); the colouring and encoding of one band run on the
// pool's number of threads while the next band renders. The bytes never depend on the pool's
// size, nor on threads that the system would not start.
class SmoothRenderer : public KindRenderer {
 public:
  // A tile of the plain scan (CheckScanRegion) whose samples fit (CheckSmoothSize).
  bool Check(const RenderSettings& settings, std::string& error) const override;
  // Refuses a picture whose samples would not fit (CheckSmoothSize).
  IoResult Prepare(const RenderSettings& settings) override;
  bool Render(const RenderSettings& settings, EvaluationPool& pool, const RenderWatch& watch,
              PictureSink& sink) override;
};

}  // namespace vexalon
