// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "engine/calculation_control.h"
#include "engine/evaluation_pool.h"
#include "engine/parameter_record.h"
#include "engine/region_scan_renderer.h"
#include "image/indexed_image.h"
#include "jobs/headless_host.h"
#include "jobs/render_settings.h"

namespace vexalon {

// A calculation without a window: an image of its own, the host that draws into it and the
// calculation control over both. Every render of both programs that makes indices makes them
// through this.
class HeadlessCalculation {
 public:
  // Throws std::bad_alloc when the image cannot be allocated, std::invalid_argument for a side
  // outside 1..65535.
  HeadlessCalculation(int width, int height);
  HeadlessCalculation(const HeadlessCalculation&) = delete;
  HeadlessCalculation& operator=(const HeadlessCalculation&) = delete;

  // The picture of the settings into the image, evaluated on the pool: their record in their
  // colours (which the edge trace reads its borders back through), by their renderer, the
  // whole picture or their region of it. False when the host asked the calculation to stop: the
  // picture is then incomplete. May throw std::bad_alloc.
  bool Calculate(const RenderSettings& settings, EvaluationPool& pool);
  // Only this region of a pictureWidth x pictureHeight picture, which has the image's size (the
  // plain scan): a band of a smooth picture's samples.
  bool CalculateRegion(const ParameterRecord& record, const ColorTable& table, int pictureWidth,
                       int pictureHeight, const PictureRegion& region, EvaluationPool& pool);

  HeadlessHost& Host() { return host_; }
  const IndexedImage& Image() const { return *image_; }
  // The image, for a reader that outlives the calculation.
  std::shared_ptr<const IndexedImage> SharedImage() const { return image_; }

 private:
  std::shared_ptr<IndexedImage> image_;
  HeadlessHost host_;
  CalculationControl control_;
};

}  // namespace vexalon
