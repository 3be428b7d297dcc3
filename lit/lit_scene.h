// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

#include "engine/lighting_record.h"
#include "engine/pixel_evaluator.h"
#include "image/indexed_image.h"
#include "lit/lit_camera.h"
#include "lit/ray_march.h"
#include "lit/set_distance.h"

namespace vexalon {

constexpr int kMaxLitSupersample = 8;

// Everything a lit picture is made from, worked out once: the classic context of the whole
// picture (whatever region of it is rendered), the lighting settings kept within their limits,
// the rays, the orbit and the colour table in linear light.
struct LitScene {
  EvaluationContext Context;
  LightingRecord Lighting;
  int Width, Height;  // the whole picture, in pixels
  int Supersample;    // N: N x N samples a pixel
  LitCamera Camera;
  OrbitSetup Orbit;
  MarchSettings March;
  ColorTable Colours;
  std::array<DVec3, 256> LinearColours;  // the table's entries in linear light
};

// Sizes 1..65535, supersampling 1..kMaxLitSupersample (throws std::invalid_argument
// otherwise). Lighting values outside their limits are taken at the nearest limit; a NaN as
// the default's value.
LitScene MakeLitScene(const ParameterRecord& fractalParameters,
                      const ParameterRecord& workParameters, const LightingRecord& lighting,
                      const ColorTable& colours, int width, int height, int supersample = 1);

// The lighting record within its limits, as the renderer uses it.
LightingRecord LimitedLighting(const LightingRecord& lighting);

}  // namespace vexalon
