// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/pixel_evaluator.h"

namespace vexalon {

// The three rays of one pixel and its surface point's x and y: the ray shifted
// by one pixel width along x (d1), the one shifted along y (d2), and the pixel's
// own ray (d0).
struct PixelRays {
  Vec3 Start[3];
  float X, Y;
};

PixelRays RaysOfPixel(const EvaluationContext& context, int x, int y);

// The depth for a ray that reached the far face without a hit.
float MissDepth(const EvaluationContext& context);

// The depth of a hit after i coarse and j fine steps.
float HitDepth(const EvaluationContext& context, unsigned i, unsigned j);

}  // namespace vexalon
