// SPDX-License-Identifier: GPL-3.0-or-later
#include "lit/lit_scene.h"

#include <stdexcept>

#include "lit/lit_colour.h"

namespace vexalon {

namespace {

float Limited(float value, float low, float high, float fallback) {
  if (value != value) return fallback;
  return value < low ? low : value > high ? high : value;
}

}  // namespace

LightingRecord LimitedLighting(const LightingRecord& in) {
  const LightingRecord& d = kDefaultLighting;
  LightingRecord out = in;
  // 0 means parallel rays; anything from 0 to 1 degree is taken as 1.
  out.FieldOfView = in.FieldOfView > 0.0f ? Limited(in.FieldOfView, 1.0f, 120.0f, 0.0f) : 0.0f;
  out.Softness = Limited(in.Softness, 0.0f, 1.0f, d.Softness);
  out.AmbientOcclusion = Limited(in.AmbientOcclusion, 0.0f, 1.0f, d.AmbientOcclusion);
  out.Specular = Limited(in.Specular, 0.0f, 1.0f, d.Specular);
  out.Shininess = Limited(in.Shininess, 1.0f, 1000.0f, d.Shininess);
  out.Fog = Limited(in.Fog, 0.0f, 1.0f, d.Fog);
  out.Exposure = Limited(in.Exposure, -10.0f, 10.0f, d.Exposure);
  if (out.Shadows != ShadowKind::Off && out.Shadows != ShadowKind::Hard)
    out.Shadows = ShadowKind::Soft;
  if (out.ColourFrom != ColourSource::Shade) out.ColourFrom = ColourSource::Orbit;
  if (out.Background != BackgroundKind::Gradient && out.Background != BackgroundKind::Transparent)
    out.Background = BackgroundKind::Colour0;
  return out;
}

LitScene MakeLitScene(const ParameterRecord& fractalParameters,
                      const ParameterRecord& workParameters, const LightingRecord& lighting,
                      const ColorTable& colours, int width, int height, int supersample) {
  if (width < 1 || width > 65535 || height < 1 || height > 65535)
    throw std::invalid_argument("a lit picture's sides must lie within 1 to 65535");
  if (supersample < 1 || supersample > kMaxLitSupersample)
    throw std::invalid_argument("supersampling outside 1 to 8");
  if (workParameters.Step < 1 || workParameters.FineStep < 1)
    throw std::invalid_argument("Step and FineStep must be at least 1");
  LitScene scene{MakeEvaluationContext(fractalParameters, workParameters, width, height),
                 LimitedLighting(lighting),
                 width,
                 height,
                 supersample,
                 {},
                 OrbitSetupOf(workParameters),
                 {},
                 colours,
                 {}};
  scene.Camera = MakeLitCamera(scene.Context, scene.Lighting, width, height);
  scene.March = MarchSettingsFor(scene.Camera, scene.Orbit, supersample);
  for (int k = 0; k < 256; ++k) {
    const Rgb c = colours[std::size_t(k)];
    scene.LinearColours[std::size_t(k)] = {LinearFromDisplay(c.Red / 255.0),
                                           LinearFromDisplay(c.Green / 255.0),
                                           LinearFromDisplay(c.Blue / 255.0)};
  }
  return scene;
}

}  // namespace vexalon
