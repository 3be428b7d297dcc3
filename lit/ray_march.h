// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "lit/lit_camera.h"
#include "lit/set_distance.h"

namespace vexalon {

// How rays are marched through the set: steps of the distance estimate, never shorter than
// MinStep (a part thinner than that may be missed), and the first step into the set halved
// until the surface lies within Tolerance.
struct MarchSettings {
  double Safety;           // fraction of the distance estimate taken as a step
  double Relaxation;       // a step this many times longer is tried first, and kept when the
                           // estimates at both its ends cover it
  double LightRelaxation;  // the most for the walk from the surface toward the light, where
                           // it grows by RelaxationGrowth a step while it holds
  double RelaxationGrowth;
  double MinStep;
  double Tolerance;
  double NeighbourTolerance;  // for the rays beside a sample, which give its normal
  double TraceEnd;            // a shadow or occlusion sample this close to the surface is not taken
  // No point of the set lies farther than the square root of this from 0 (in the three
  // coordinates the orbit starts from); negative when the fourth coordinate alone puts every
  // point out.
  double BoundSquared;
};

MarchSettings MarchSettingsFor(const LitCamera& camera, const OrbitSetup& orbit, int supersample);

// Where the ray from p along the unit direction d is within the ball of the set's bound: false
// when it never is, else the distances (the first 0 when p lies within).
bool WithinBound(const MarchSettings& settings, DVec3 p, DVec3 d, double& enter, double& exit);

// Where a ray first meets the set: the surface lies between Outside and Inside (distances from
// the ray's start); both 0 when the start itself is in the set.
struct RayHit {
  bool Hit;
  double Outside, Inside;
};

// Every orbit iteration a march spends goes here, so that its cost can be told.
struct MarchCount {
  uint64_t Evaluations = 0;  // distance estimates and set tests
  uint64_t Iterations = 0;
};

}  // namespace vexalon
