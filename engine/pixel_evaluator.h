// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/parameter_record.h"
#include "engine/view_geometry.h"

namespace vexalon {

// Everything one evaluation reads, copied at the start of a calculation. The
// orbit, the probes' loop limits and the light come from WorkParameters; the
// surface point's x and y, the hit depth's origin and the miss depth come from
// FractalParameters. Both records are equal while a calculation runs.
struct EvaluationContext {
  ViewGeometry Geometry;
  ParameterRecord Work;
  ParameterRecord Fractal;
};

EvaluationContext MakeEvaluationContext(const ParameterRecord& fractalParameters,
                                        const ParameterRecord& workParameters, int imageWidth,
                                        int imageHeight);

// Squared norm of the last iterate of q -> q^2 + c from (x, y, z, FourthDimension);
// at least one iteration is always made.
float IterateOrbit(const EvaluationContext& context, float x, float y, float z);

// Depth at which the ray from the start point first enters the set, or the miss
// depth MaxZ + DepthStep.
float ProbeDepth(const EvaluationContext& context, Vec3 start);

// Palette index of a surface point from its own depth d0 and the depths d1, d2
// of the rays shifted by one pixel along x and y.
int ShadeIndex(const EvaluationContext& context, float d1, float d2, float d0, float X, float Y,
               float Z);

// Palette index 0..255 of the pixel (x, y), y counted from the bottom row. A pure
// function: safe to call for any pixel from any thread.
int EvaluatePixel(const EvaluationContext& context, int x, int y);

// The same, adding the number of orbit iterations spent to `iterations`.
int EvaluatePixelCounted(const EvaluationContext& context, int x, int y, uint64_t& iterations);

// The same, stopping within one orbit once `cancel` is true: returns false
// then, and `index` means nothing.
bool EvaluatePixelCancellable(const EvaluationContext& context, int x, int y, uint64_t& iterations,
                              const std::atomic<bool>& cancel, int& index);

}  // namespace vexalon
