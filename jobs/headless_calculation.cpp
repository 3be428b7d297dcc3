// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/headless_calculation.h"

namespace vexalon {

HeadlessCalculation::HeadlessCalculation(int width, int height)
    : image_(std::make_shared<IndexedImage>(width, height)), host_(*image_), control_(host_) {}

bool HeadlessCalculation::Calculate(const RenderSettings& settings, EvaluationPool& pool) {
  image_->SetTable(settings.Table);
  control_.Pool = &pool;
  control_.EdgeTrace = settings.EdgeTrace ? 1 : 0;
  control_.MinSubdivision = static_cast<uint16_t>(settings.MinSubdivision);
  if (settings.HasRegion) {
    control_.SetRegion(settings.Width, settings.Height, settings.Region);
  } else {
    control_.ClearRegion();
  }
  control_.FractalParameters = settings.Scene.Fractal;
  control_.UpdateWorkParameters();
  return control_.Start() && !host_.QuitPending();
}

bool HeadlessCalculation::CalculateRegion(const ParameterRecord& record, const ColorTable& table,
                                          int pictureWidth, int pictureHeight,
                                          const PictureRegion& region, EvaluationPool& pool) {
  image_->SetTable(table);
  control_.Pool = &pool;
  control_.SetRegion(pictureWidth, pictureHeight, region);
  control_.FractalParameters = record;
  control_.UpdateWorkParameters();
  return control_.Start() && !host_.QuitPending();
}

}  // namespace vexalon
