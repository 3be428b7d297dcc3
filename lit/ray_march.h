// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "lit/lit_camera.h"
#include "lit/set_distance.h"

namespace vexalon {

// How rays are marched through the set: steps of the distance estimate, never shorter than
// MinStep (a point on a thin part thinner than that may be missed), and the first step into
// the set halved until the surface lies within Tolerance.
struct MarchSettings {
  double Safety;  // fraction of the distance estimate taken as a step
  double MinStep;
  double Tolerance;
  double TraceEnd;  // a shadow or occlusion sample this close to the surface is not taken
};

MarchSettings MarchSettingsFor(const LitCamera& camera);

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

RayHit MarchToSet(const OrbitSetup& orbit, const LitRay& ray, const MarchSettings& settings,
                  MarchCount& count);

// How much of the light point the surface point p sees, walking from p toward it until the
// light or the edge of the seen volume: 1 or 0 with `softness` 0 (hard shadows), else the
// penumbra estimate min(1, k d / t) of the distances d met on the way, k = 4 / softness.
double LightVisibility(const OrbitSetup& orbit, const LitCamera& camera, DVec3 p,
                       const MarchSettings& settings, double softness, MarchCount& count);

// 1 for a surface point p with normal n open to every side, toward 0 as the set closes in:
// the distance estimate at five points along the normal against their height above p.
double AmbientOpenness(const OrbitSetup& orbit, const LitCamera& camera, DVec3 p, DVec3 n,
                       MarchCount& count);

}  // namespace vexalon
