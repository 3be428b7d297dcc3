// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "engine/calculation_control.h"
#include "engine/evaluation_pool.h"
#include "engine/parameter_record.h"
#include "image/indexed_image.h"
#include "jobs/headless_host.h"

namespace vexalon {

// How the frames are rendered: their size and colours and the calculation's settings.
struct FrameSettings {
  int Width = 640;
  int Height = 480;
  ColorTable Table{};
  int Threads = 0;  // 0: one per core
  bool EdgeTrace = false;
  int MinSubdivision = 1;
};

// An image, a host without a window, a calculation and a pool, made once for many frames.
class FrameRenderer {
 public:
  // False with a message when the image cannot be allocated.
  bool Make(const FrameSettings& settings, std::string& error);

  // Calculates the record's picture into the image. False when the host asked the calculation
  // to stop: the picture is then incomplete. May throw std::bad_alloc.
  bool Render(const ParameterRecord& record);

  const IndexedImage& Image() const { return *image_; }
  HeadlessHost& Host() { return *host_; }
  // The evaluation threads that run (fewer than asked for where the system started fewer).
  int Threads() const { return pool_->Threads(); }

 private:
  std::unique_ptr<IndexedImage> image_;
  std::unique_ptr<HeadlessHost> host_;
  std::unique_ptr<CalculationControl> control_;
  std::unique_ptr<EvaluationPool> pool_;
};

}  // namespace vexalon
