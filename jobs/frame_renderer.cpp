// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/frame_renderer.h"

#include <new>

namespace vexalon {

bool FrameRenderer::Make(const FrameSettings& settings, std::string& error) {
  try {
    image_ = std::make_unique<IndexedImage>(settings.Width, settings.Height);
  } catch (const std::bad_alloc&) {
    error = "cannot allocate an image of " + std::to_string(settings.Width) + " x " +
            std::to_string(settings.Height) + " pixels";
    return false;
  }
  image_->SetTable(settings.Table);
  host_ = std::make_unique<HeadlessHost>(*image_);
  control_ = std::make_unique<CalculationControl>(*host_);
  pool_ = std::make_unique<EvaluationPool>(settings.Threads > 0 ? settings.Threads
                                                                : EvaluationPool::DefaultThreads());
  control_->Pool = pool_.get();
  control_->EdgeTrace = settings.EdgeTrace ? 1 : 0;
  control_->MinSubdivision = static_cast<uint16_t>(settings.MinSubdivision);
  return true;
}

bool FrameRenderer::Render(const ParameterRecord& record) {
  control_->FractalParameters = record;
  control_->UpdateWorkParameters();
  control_->CmCalculate();
  return !host_->QuitPending();
}

}  // namespace vexalon
