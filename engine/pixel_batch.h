// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/pixel_evaluator.h"

namespace vexalon {

// How a batch of pixels is evaluated. Every path gives the same indices, bit
// for bit, as EvaluatePixel.
enum class EvaluatorPath {
  Scalar,  // EvaluatePixel, one pixel after another
  Vector,  // several rays at once in the processor's vector unit, when it has one
};

// Whether this processor runs the vector path (otherwise Vector means Scalar);
// never with VEXALON_SCALAR=1 in the environment.
bool VectorPathAvailable();

struct PixelCoordinate {
  int32_t x, y;  // y counted from the bottom row, as EvaluatePixel takes it
};

// The index of each pixel into out[]. Adds the orbit iterations spent to
// *iterations when it is not null.
// When *cancel becomes true the evaluation may stop early, leaving out[]
// incomplete: the caller then throws the results away.
void EvaluatePixels(EvaluatorPath path, const EvaluationContext& context,
                    const PixelCoordinate* pixels, int count, uint8_t* out,
                    uint64_t* iterations = nullptr, const std::atomic<bool>* cancel = nullptr);

}  // namespace vexalon
