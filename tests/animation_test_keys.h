// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/parameter_record.h"
#include "jobs/render_settings.h"

namespace vexalon {

// The default record with short rays and few iterations: a key that renders at once.
inline ParameterRecord QuickKey() {
  ParameterRecord key;
  SetDefaultParameters(key);
  key.Step = 40;
  key.FineStep = 4;
  key.MaxIterations = 10;
  return key;
}

// Frames of that size in the default colour table.
inline RenderSettings QuickFrameSettings(int width, int height) {
  RenderSettings settings;
  settings.Width = width;
  settings.Height = height;
  return settings;
}

}  // namespace vexalon
