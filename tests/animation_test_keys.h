// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/parameter_record.h"
#include "jobs/frame_renderer.h"
#include "jobs/picture_table.h"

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
inline FrameSettings QuickFrameSettings(int width, int height) {
  FrameSettings settings;
  settings.Width = width;
  settings.Height = height;
  std::string error;
  EXPECT_TRUE(PictureTable("", settings.Table, error));
  return settings;
}

}  // namespace vexalon
