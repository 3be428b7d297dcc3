// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace vexalon {

// Which renderer draws a picture: the classic scan (plain or edge trace) or the lit renderer.
enum class RendererKind : uint8_t { Classic, Lit };
enum class ShadowKind : uint8_t { Off, Hard, Soft };
// What drives the surface colour: the classic shade (the cosine to the light) or a value of the
// orbit (an orbit trap).
enum class ColourSource : uint8_t { Shade, Orbit };
// Behind the object: the colour table's entry 0, a vertical gradient, or nothing (alpha 0).
enum class BackgroundKind : uint8_t { Colour0, Gradient, Transparent };

// The lit renderer's settings, stored in the parameter file's [Lighting] section. The classic
// renderers read nothing of it. Floats are stored quantities like the fractal record's.
struct LightingRecord {
  RendererKind Renderer;
  float FieldOfView;  // 0: parallel rays; 1 to 120 degrees: rays from an eye in front of the box
  ShadowKind Shadows;
  float Softness;          // penumbra of soft shadows, 0 (sharp) to 1
  float AmbientOcclusion;  // strength, 0 (off) to 1
  float Specular;          // Blinn-Phong strength, 0 to 1
  float Shininess;         // Blinn-Phong exponent, 1 to 1000
  float Fog;               // depth fog density, 0 (off) to 1
  float Exposure;          // in stops, -10 to 10
  ColourSource ColourFrom;
  BackgroundKind Background;
};

// A file without the section, or a key missing from it.
inline constexpr LightingRecord kDefaultLighting{
    RendererKind::Classic, 0.0f, ShadowKind::Soft, 0.5f, 0.5f, 0.4f, 40.0f, 0.0f, 0.0f,
    ColourSource::Orbit,   BackgroundKind::Colour0};

}  // namespace vexalon
