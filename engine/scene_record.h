// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/lighting_record.h"
#include "engine/parameter_record.h"

namespace vexalon {

// What one parameter file holds, and what travels with a picture between files and programs:
// the fractal record and the lit renderer's settings. SceneRecord{record} is a classic
// picture's, with the default lighting.
struct SceneRecord {
  ParameterRecord Fractal;
  LightingRecord Lighting = kDefaultLighting;
};

inline SceneRecord DefaultScene() {
  return {kDefaultParameters, kDefaultLighting};
}

inline bool SameScene(const SceneRecord& a, const SceneRecord& b) {
  return SameParameters(a.Fractal, b.Fractal) && SameLighting(a.Lighting, b.Lighting);
}

}  // namespace vexalon
