// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "lit/lit_scene.h"

namespace vexalon {

// What the shading needs of one sample, kept so that a change of colour or light that moves no
// surface shades again without tracing. Points and normals are in turned-box coordinates.
struct LitSample {
  float Point[3];    // just outside the surface: where light and occlusion are looked for
  float Normal[3];   // unit, on the viewer's side
  float Depth;       // view-space z of the first point in the set; +infinity for a miss
  float OrbitValue;  // the orbit trap, 0..1
  float Shadow;      // how much of the light point the surface sees: 1 lit, 0 in full shadow
  float Openness;    // ambient occlusion: 1 open, 0 closed in
  uint8_t Hit;
};

// The sample at (x, y) in pixel units of the whole picture, y from the bottom: the ray, its
// surface, normal and orbit value, then its shadow and openness (sample_trace.h holds the
// steps). A draft takes the normal from the escaping iterate's gradient alone, without the
// rays beside it, and leaves Shadow and Openness 1. One sample at a time; LitSamples traces
// many at once, with the same bits.
LitSample TraceSurface(const LitScene& scene, double x, double y, MarchCount& count,
                       bool draft = false);

// Shadow and Openness of a sample that hit, from its kept point and normal alone, so that a
// change of shadows or occlusion traces only these again.
void TraceLight(const LitScene& scene, LitSample& sample, MarchCount& count);

}  // namespace vexalon
