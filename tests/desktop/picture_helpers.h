// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "engine/calculation_control.h"
#include "engine/parameter_record.h"
#include "engine/pixel_evaluator.h"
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

// Long rays: a picture of 320 x 200 takes seconds on every processor a machine has, so that
// a test acts while it runs (and stops it).
inline void MakeSlow(ParameterRecord& p) {
  p.Step = 65535;
  p.FineStep = 2000;
  p.MaxIterations = 200;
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
                                           uint16_t edgeTrace = 0, uint16_t minSubdivision = 1) {
  auto image = RecreateImage(width, height, ColorSettings);
  HeadlessHost host(*image);
  CalculationControl control(host);
  control.FractalParameters = p;
  control.UpdateWorkParameters();
  control.EdgeTrace = edgeTrace;
  control.MinSubdivision = minSubdivision;
  control.CmCalculate();
  return Pixels(*image);
}

// What vexalon-render draws in one column of the picture, from the top row down.
inline std::vector<uint8_t> HeadlessColumn(const ParameterRecord& p, int width, int height,
                                           int column) {
  const EvaluationContext context = MakeEvaluationContext(p, p, width, height);
  std::vector<uint8_t> indices;
  for (int row = 0; row < height; ++row) {
    indices.push_back(uint8_t(EvaluatePixel(context, column, height - 1 - row)));
  }
  return indices;
}

}  // namespace vexalon
