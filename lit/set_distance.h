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
  // An estimate of the distance to the set that stays below the true one (0 inside): the
  // largest of 0.5 |z| log(|z| / sqrt 2) / |z'| over the iterates z_n (n <= MaxIterations)
  // beyond the escape radius, z' the running derivative bound 2 |z| |z'|.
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

// The test and the distance estimate from one orbit.
SetDistance DistanceToSet(const OrbitSetup& orbit, float x, float y, float z);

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
