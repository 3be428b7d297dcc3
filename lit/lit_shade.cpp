// SPDX-License-Identifier: GPL-3.0-or-later
#include "lit/lit_shade.h"

#include <cmath>

#include "lit/fixed_math.h"

namespace vexalon {

namespace {

constexpr double kAmbient = 0.15;  // light that reaches every surface, shadowed or not
constexpr double kFogScale = 5.0;  // at Fog = 1, a surface on the far face keeps e^-5 of itself
constexpr double kLn2 = 0.6931471805599453;

DVec3 Mix(DVec3 a, DVec3 b, double f) {
  return a * (1.0 - f) + b * f;
}

// The table from entry 1 (value 0) to entry 254 (value 1), between entries in linear light.
DVec3 TableColour(const LitScene& scene, double value) {
  const double v = value > 0.0 ? (value < 1.0 ? value : 1.0) : 0.0;
  const double position = 1.0 + 253.0 * v;
  const int entry = int(position);
  if (entry >= 254) return scene.LinearColours[254];
  return Mix(scene.LinearColours[std::size_t(entry)], scene.LinearColours[std::size_t(entry + 1)],
             position - double(entry));
}

DVec3 Load(const float v[3]) {
  return {double(v[0]), double(v[1]), double(v[2])};
}

}  // namespace

LitShading LitShadingOf(const LitScene& scene) {
  LitShading s;
  s.ExposureFactor = FixedExp(double(scene.Lighting.Exposure) * kLn2);
  s.FogDensity = double(scene.Lighting.Fog) * kFogScale;
  return s;
}

DVec3 BackgroundColour(const LitScene& scene, double fromTop) {
  switch (scene.Lighting.Background) {
    case BackgroundKind::Transparent:
      return {0.0, 0.0, 0.0};
    case BackgroundKind::Gradient:
      return Mix(scene.LinearColours[0], scene.LinearColours[255], fromTop);
    case BackgroundKind::Colour0:
      break;
  }
  return scene.LinearColours[0];
}

DVec3 ShadeSample(const LitScene& scene, const LitShading& shading, const LitSample& sample,
                  double fromTop) {
  const DVec3 background = BackgroundColour(scene, fromTop);
  if (!sample.Hit) return background;
  const LightingRecord& lighting = scene.Lighting;
  const LitCamera& camera = scene.Camera;
  const DVec3 p = Load(sample.Point), n = Load(sample.Normal);
  const DVec3 l = Normalised(camera.Light - p);
  const DVec3 v = camera.Perspective ? Normalised(camera.Eye - p) : camera.AxisZ * -1.0;
  const double cosine = Dot(n, l) > 0.0 ? Dot(n, l) : 0.0;
  const double shadow = sample.Shadow;
  const double openness = 1.0 - double(lighting.AmbientOcclusion) * (1.0 - sample.Openness);

  DVec3 colour;
  if (lighting.ColourFrom == ColourSource::Shade) {
    // The classic picture's shade of the gradient, darkened where the light is hidden.
    colour = TableColour(scene, cosine * shadow) * openness;
  } else {
    const double light = kAmbient * openness + (1.0 - kAmbient) * cosine * shadow * openness;
    colour = TableColour(scene, sample.OrbitValue) * light;
  }
  if (lighting.Specular > 0.0f && cosine > 0.0 && shadow > 0.0) {
    const DVec3 h = Normalised(l + v);
    const double facing = Dot(n, h);
    if (facing > 0.0) {
      const double highlight =
          double(lighting.Specular) * FixedPow(facing, double(lighting.Shininess)) * shadow;
      colour = colour + DVec3{highlight, highlight, highlight};
    }
  }
  colour = colour * shading.ExposureFactor;
  if (shading.FogDensity > 0.0) {
    const double depth = (double(sample.Depth) - camera.NearZ) / camera.BoxDepth;
    const double kept = FixedExp(-shading.FogDensity * (depth > 0.0 ? depth : 0.0));
    colour = Mix(background, colour, kept);
  }
  return colour;
}

}  // namespace vexalon
