// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lit/lit_sample.h"

namespace vexalon {

// The parts of the shading that are the same for every sample of a picture.
struct LitShading {
  double ExposureFactor;  // 2^Exposure
  double FogDensity;      // per box depth
};

LitShading LitShadingOf(const LitScene& scene);

// The background behind the sample at height `fromTop` (0 at the picture's top edge, 1 at its
// bottom): the colour table's entry 0, or a vertical gradient from entry 0 at the top to entry
// 255 at the bottom; black where the background is transparent.
DVec3 BackgroundColour(const LitScene& scene, double fromTop);

// The sample's colour in linear light: the surface colour from the table (by the orbit value,
// or by the classic shade, the cosine to the light) lit by diffuse and Blinn-Phong light from
// the light point, shadowed, occluded, fogged toward the background and exposed; the
// background where the sample missed.
DVec3 ShadeSample(const LitScene& scene, const LitShading& shading, const LitSample& sample,
                  double fromTop);

}  // namespace vexalon
