// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "engine/calculation_control.h"
#include "engine/parameter_record.h"
#include "image/color_settings.h"
#include "image/indexed_image.h"
#include "jobs/headless_host.h"

namespace vexalon {

// Short rays, so that a whole picture takes a moment.
inline void MakeQuick(ParameterRecord& p) {
  p.Step = 30;
  p.FineStep = 3;
  p.MaxIterations = 6;
}

// The image's indices, row after row.
inline std::vector<uint8_t> Pixels(const IndexedImage& image) {
  std::vector<uint8_t> pixels;
  for (int row = 0; row < image.Height(); ++row)
    pixels.insert(pixels.end(), image.Row(row), image.Row(row) + image.Width());
  return pixels;
}

// What vexalon-render draws for these parameters and this size.
inline std::vector<uint8_t> HeadlessPixels(const ParameterRecord& p, int width, int height,
                                           uint16_t edgeTrace = 0) {
  auto image = RecreateImage(width, height, ColorSettings);
  HeadlessHost host(*image);
  CalculationControl control(host);
  control.FractalParameters = p;
  control.UpdateWorkParameters();
  control.EdgeTrace = edgeTrace;
  control.CmCalculate();
  return Pixels(*image);
}

}  // namespace vexalon
