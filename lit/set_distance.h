// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "engine/orbit_step.h"
#include "engine/parameter_record.h"

namespace vexalon {

// What the orbit of one point says: whether the point lies in the set by the classic test, and
// for a point outside how far the set is at least.
struct SetDistance {
  bool Inside;
  // An estimate of the distance to the set that stays below the true one (0 inside):
  // kDistanceShare |z| log(|z| / sqrt 2) / |z'| at the last iterate beyond the escape radius
  // (n <= MaxIterations, the orbit iterated on from its escape while it stays beyond it and
  // below kConvergedNorm), z' the running derivative bound 2 |z| |z'|.
  double Distance;
  unsigned Iterations;  // orbit iterations spent
};

// The orbit's fixed parts, copied once per picture.
struct OrbitSetup {
  OrbitConstant Constant;
  float FourthDimension;
  unsigned MaxIterations;
};

OrbitSetup OrbitSetupOf(const ParameterRecord& work);

// The classic test alone: the squared norm of IterateOrbit's last iterate is at most 2.
bool InsideSet(const OrbitSetup& orbit, float x, float y, float z, unsigned& iterations);

// All that the rays ask of one point's orbit: the classic test, the distance estimate when
// asked for (0 otherwise and inside), the orbit trap (the smallest squared norm before the
// orbit's end; the end's own when the first iterate ends it) and the iterations spent. The
// vector path (orbit_batch_avx2.cpp) gives the same bits.
struct OrbitAnswer {
  bool Inside;
  double Distance;
  float Trap;
  unsigned Iterations;
};
OrbitAnswer AnswerOrbit(const OrbitSetup& orbit, float x, float y, float z, bool estimate);

// The test and the distance estimate from one orbit.
SetDistance DistanceToSet(const OrbitSetup& orbit, float x, float y, float z);

// The estimate from an iterate beyond the escape radius: its squared norm m > 2 and the product
// of the squared norms before it (the point's own first; all of them unrounded), and its index
// n.
double EstimateFrom(double norm, double product, unsigned index);

// Beyond this squared norm the estimate has converged to many digits and the iterates would
// soon overflow a single.
constexpr double kConvergedNorm = 1e12;
// The estimate's share of |z| log(|z| / sqrt 2) / |z'|: as large as the fine-step reference
// shows that no ray steps over a part of the set (0.8 begins to).
constexpr double kDistanceShare = 0.7;
constexpr double kEstimateFactor = kDistanceShare * 0.5;  // |z| log(|z| / sqrt 2) from |z|^2
// Products of squared norms smaller than this give no estimate (0): their quotient would
// overflow.
constexpr double kSmallestProduct = 0x1p-1000;

// For a point just outside the set: the gradient of the squared norm at the orbit's escape (the
// function whose level 2 is the set's surface there), and the orbit's smallest squared norm
// before it (an orbit trap). False when the point lies inside: then only the trap is set.
struct SurfaceOrbit {
  double Gradient[3];
  float Trap;
  unsigned Iterations;
};
bool SurfaceOrbitAt(const OrbitSetup& orbit, float x, float y, float z, SurfaceOrbit& out);

}  // namespace vexalon
