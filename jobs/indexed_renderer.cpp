// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/indexed_renderer.h"

#include <cerrno>
#include <exception>
#include <string>

namespace vexalon {

bool CheckScanRegion(const RenderSettings& settings, std::string& error) {
  if (!settings.HasRegion || !settings.EdgeTrace) return true;
  error = "--region renders with the plain scan only: leave out --edge-trace";
  return false;
}

bool IndexedRenderer::Check(const RenderSettings& settings, std::string& error) const {
  return CheckScanRegion(settings, error);
}

IoResult IndexedRenderer::Prepare(const RenderSettings& settings) {
  const PictureRegion rendered = settings.Rendered();
  if (calculation_ && calculation_->Image().Width() == rendered.Width &&
      calculation_->Image().Height() == rendered.Height) {
    return IoResult::Success();
  }
  calculation_.reset();
  try {
    calculation_ = std::make_unique<HeadlessCalculation>(rendered.Width, rendered.Height);
  } catch (const std::exception&) {  // no memory, or no such size
    return IoResult::Failure(ENOMEM, "cannot allocate an image of " +
                                         std::to_string(rendered.Width) + " x " +
                                         std::to_string(rendered.Height) + " pixels");
  }
  return IoResult::Success();
}

bool IndexedRenderer::Render(const RenderSettings& settings, EvaluationPool& pool,
                             const RenderWatch& watch, PictureSink& sink) {
  HeadlessHost& host = calculation_->Host();
  host.QuitRequested = watch.QuitRequested;
  host.Stop = watch.Stop;
  host.OnProgress = watch.OnProgress;
  const bool finished = calculation_->Calculate(settings, pool);
  if (finished) sink.TakeImage(calculation_->Image());
  return finished;
}

}  // namespace vexalon
