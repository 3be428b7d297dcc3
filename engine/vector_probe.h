// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/pixel_evaluator.h"

namespace vexalon {

// ProbeDepth for many rays at once in the AVX2 unit: the rays advance in
// rounds, and in each round the orbits at their sample points are iterated
// four at a time, every single rounding of the scalar formulas done by a
// conversion to float and back. Gives the same depths, bit for bit, as
// ProbeDepth. Only call it when the processor has AVX2 and FMA.
// Returns false, with depths incomplete, when *cancel became true meanwhile.
bool ProbeDepthsAvx2(const EvaluationContext& context, const Vec3* starts, int count,
                     float* depths, uint64_t& iterations,
                     const std::atomic<bool>* cancel = nullptr);

}  // namespace vexalon
