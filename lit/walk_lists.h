// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace vexalon {

// The walks along rays that the samples of one thread have going, field by field (a walk is one
// index of every array), so that four walks step together in a vector. walk_steps.h holds their
// steps, walks.h the rounds that ask and answer their orbits.

constexpr int kWalkCapacity = 512;
// A vector reads up to three walks beyond the last; and no array is a multiple of 4 KiB long, so
// that the fields of a walk fall into different sets of the level-1 cache.
constexpr int kWalkSize = kWalkCapacity + 44;

// How a walk ended (its Code; 0 while it goes on).
constexpr double kWalkEnded = 1.0;         // nothing of the set up to its end; or a shadow's end
constexpr double kWalkCrossed = 2.0;       // the surface lies between Lo and Hi
constexpr double kWalkStartsInside = 3.0;  // its first point is in the set

// A soft shadow this dark is taken as it is: nothing farther on could make it much darker.
constexpr double kDark = 1.0 / 64.0;

struct WalkSettings {
  double Safety, Relaxation, LightRelaxation, RelaxationGrowth, MinStep;
};

// Where each walk's points lie: Start + Direction t.
struct WalkRays {
  alignas(32) double SX[kWalkSize], SY[kWalkSize], SZ[kWalkSize];
  alignas(32) double DX[kWalkSize], DY[kWalkSize], DZ[kWalkSize];
  alignas(32) double Asked[kWalkSize];  // the t of the point asked about this round
  alignas(32) double Code[kWalkSize];
  int Owner[kWalkSize];  // the sample's place among the thread's, times 8, plus the walk's own
  int Count = 0;
};

// Marches to the surface and bisections of their first step into the set.
struct FindLists : WalkRays {
  alignas(32) double T[kWalkSize], D[kWalkSize], Plain[kWalkSize], End[kWalkSize];
  alignas(32) double Lo[kWalkSize], Hi[kWalkSize], Tolerance[kWalkSize];
  // Masks: 0 or every bit set.
  alignas(32) double First[kWalkSize], Relaxed[kWalkSize], FarFace[kWalkSize];
  alignas(32) double Bisect[kWalkSize];
};

// Walks toward the light point.
struct ShadowLists : WalkRays {
  alignas(32) double T[kWalkSize], D[kWalkSize], Plain[kWalkSize], End[kWalkSize];
  alignas(32) double Omega[kWalkSize], K[kWalkSize], Visible[kWalkSize];
  alignas(32) double First[kWalkSize], Relaxed[kWalkSize];
};

// Single points (Start + Direction Asked), each asked about once.
struct PointLists : WalkRays {};

}  // namespace vexalon
