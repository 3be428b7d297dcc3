// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <iterator>

#include "engine/field_table.h"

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

// The names of the enums' values in the file, by value.
inline constexpr const char* kRendererNames[] = {"Classic", "Lit"};
inline constexpr const char* kShadowNames[] = {"Off", "Hard", "Soft"};
inline constexpr const char* kColourSourceNames[] = {"Shade", "Orbit"};
inline constexpr const char* kBackgroundNames[] = {"Colour0", "Gradient", "Transparent"};

// The record's table: the keys of the [Lighting] section in the order they are written, each
// with its default and the values it may take.
inline constexpr FieldRow<LightingRecord> kLightingFields[] = {
    FieldOf<&LightingRecord::Renderer>("Renderer", "Classic", kRendererNames),
    FieldOf<&LightingRecord::FieldOfView>("FieldOfView", "0").Within(1, 120).OrZero(),
    FieldOf<&LightingRecord::Shadows>("Shadows", "Soft", kShadowNames),
    FieldOf<&LightingRecord::Softness>("Softness", "0.5").Within(0, 1),
    FieldOf<&LightingRecord::AmbientOcclusion>("AmbientOcclusion", "0.5").Within(0, 1),
    FieldOf<&LightingRecord::Specular>("Specular", "0.4").Within(0, 1),
    FieldOf<&LightingRecord::Shininess>("Shininess", "40").Within(1, 1000),
    FieldOf<&LightingRecord::Fog>("Fog", "0").Within(0, 1),
    FieldOf<&LightingRecord::Exposure>("Exposure", "0").Within(-10, 10),
    FieldOf<&LightingRecord::ColourFrom>("ColourFrom", "Orbit", kColourSourceNames),
    FieldOf<&LightingRecord::Background>("Background", "Colour0", kBackgroundNames),
};
static_assert(RecordFieldCount<LightingRecord>() == std::size(kLightingFields),
              "every field of the record is one row of its table");

// A file without the section, or a key missing from it.
inline constexpr LightingRecord kDefaultLighting = DefaultsOf(kLightingFields);

// Field-for-field equality, comparing floats by their bits.
inline bool SameLighting(const LightingRecord& a, const LightingRecord& b) {
  return SameFields(kLightingFields, a, b);
}

}  // namespace vexalon
